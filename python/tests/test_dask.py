"""Inventories on a real local cluster of worker processes, one of which is
killed while the inventory runs, and the command's failures on a batch."""

import io
import json
import os
import signal
import zipfile

import pytest

distributed = pytest.importorskip("distributed")
import filever.dask as fd  # noqa: E402


@pytest.fixture(scope="module")
def tree(tmp_path_factory, built_files):
    """Files with and without texts two levels deep, names that are not
    UTF-8 or read as options, a link, a FIFO, a file beside a directory of
    the same stem (walked where its name falls), a ZIP archive."""
    root = tmp_path_factory.mktemp("tree")
    for d in range(20):
        sub = root / f"d{d:02}" / "deeper"
        sub.mkdir(parents=True)
        for i in range(100):
            body = os.urandom(200) + f"\0@#V{d}:{i}.{d}#@ file {i}\0".encode() if i % 3 else b"no text"
            (sub.parent if i % 2 else sub).joinpath(f"f{i:03}").write_bytes(body)
    (root / "d05-x").write_bytes(b"\0@#ACME:5.1#@ beside d05\0")
    (root / "bin").write_bytes(built_files[0].read_bytes())
    (root / "--version").write_bytes(b"\0@#ACME:1.3#@ an option's name\0")
    with open(os.fsencode(root) + b"/caf\xe9-\xff", "wb") as odd:
        odd.write(b"\0@#ACME:1.2#@ odd name\0")
    os.symlink(root / "bin", root / "link")
    os.mkfifo(root / "fifo")
    members = io.BytesIO()
    with zipfile.ZipFile(members, "w") as archive:
        archive.writestr("inner/a.dll", b"\0@#ZIPCO:2.4#@ member\0")
    (root / "d07" / "r.zip").write_bytes(members.getvalue())
    return root


def test_inventory_is_show_and_survives_a_killed_worker(tree, command):
    shown = command("show", "-r", "--json", str(tree)).stdout
    want = sorted(shown.splitlines())
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        records = fd.inventory([str(tree)], client, batch_size=40)
        futures = client.compute(records.to_delayed())
        # Once the first batch is done, a worker dies, with whatever batches
        # it ran or held: the scheduler runs them again elsewhere.
        next(distributed.as_completed(futures))
        pids = client.run(os.getpid)
        os.kill(next(iter(pids.values())), signal.SIGKILL)
        got = [r for batch in client.gather(futures) for r in batch]
        assert sorted(r.line for r in got) == want
        assert json.loads(want[0]) in [dict(r) for r in got]
        # The records are the command's lines.
        out = tree.parent / (tree.name + ".jsonl")
        assert fd.to_jsonl(fd.inventory([os.fsencode(tree)], client, batch_size=500), out) == len(want)
        assert sorted(out.read_bytes().splitlines()) == want
        # Bag's own operations work on the bag, which the client computes.
        bound = fd.inventory([str(tree)], client, batch_size=300)
        assert bound.map(lambda r: r.line).count().compute() == len(want)
        assert sorted(r.line for r in bound.compute(scheduler="sync")) == want


def test_hashed_inventory_is_the_trees_for_diff(tree, command, tmp_path):
    """The inside of every record is the file's path inside the tree given,
    as show -r --hash gives it, so that diff finds no difference."""
    shown = command("show", "-r", "--json", "--hash", str(tree)).stdout
    saved = tmp_path / "show.jsonl"
    saved.write_bytes(shown)
    made = tmp_path / "dask.jsonl"
    fd.to_jsonl(fd.inventory([os.fsencode(tree) + b"/"], hashes=True, batch_size=60), made)
    assert sorted(made.read_bytes().splitlines()) == sorted(shown.splitlines())
    compared = command("diff", str(made), str(saved))
    assert (compared.returncode, compared.stdout) == (0, b""), compared.stderr


@pytest.mark.parametrize("options, kwargs", [
    (["--archives"], dict(archives=True)),
    (["--hash"], dict(hashes=True)),
    ([], dict(recursive=False)),
])
def test_options_are_the_commands(tree, command, options, kwargs):
    named = [tree / "d07", tree / "bin", tree / "missing", tree / "d07" / "r.zip"]
    walk = [] if kwargs.get("recursive", True) is False else ["-r"]
    shown = command("show", "--json", *walk, *options, "--", *map(str, named)).stdout
    got = fd.inventory(named, batch_size=7, **kwargs).compute(scheduler="sync")
    assert sorted(r.line for r in got) == sorted(shown.splitlines())
    assert any(r["path"].endswith("missing") and r["errno"] is None and r["code"] == 161 for r in got)


@pytest.fixture
def fake_command(tmp_path, monkeypatch):
    """A command in the place of filever that writes its arguments and
    environment as a record, then exits with the status asked."""
    script = tmp_path / "fake"
    script.write_text(
        "#!/usr/bin/python3\n"
        "import json, os, sys\n"
        "status = sys.argv[-1].rsplit('-', 1)[-1]\n"
        "print(json.dumps({'path': 'x', 'error': None, 'argv': [os.fsencode(a).hex() for a in sys.argv[1:]],"
        " 'env': sorted(v.split(b'=')[0].decode() for v in"
        " open('/proc/self/environ', 'rb').read().split(b'\\0') if v)}))\n"
        "sys.stdout.flush()\n"
        "os.kill(os.getpid(), 9) if status == 'kill' else sys.exit(int(status))\n")
    script.chmod(0o755)
    monkeypatch.setenv("FILEVER_COMMAND", str(script))
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "0")
    return tmp_path


def test_command_line_and_environment(fake_command):
    odd = bytes(fake_command) + b"/-\xff-0"
    [record] = fd.inventory([odd], recursive=False).compute(scheduler="sync")
    argv = [bytes.fromhex(a) for a in record["argv"]]
    assert argv == [b"show", b"--no-progress", b"-j", b"1", b"--json", b"--", odd]
    # Nothing of this process's environment but where the library is.
    assert record["env"] == ["LD_LIBRARY_PATH"]


@pytest.mark.parametrize("end, status", [("2", 2), ("3", 3), ("kill", -9)])
def test_a_failing_command_loses_no_file(fake_command, end, status):
    """A usage error, status 3 without a record of an unreadable file, and
    a command killed: the batch fails, where its records would be lost."""
    with pytest.raises(fd.CommandError) as caught:
        fd.inventory([f"{fake_command}/f-{end}"], recursive=False).compute(scheduler="sync")
    assert caught.value.status == status
