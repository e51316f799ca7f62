"""Inventories on a real local cluster of worker processes, one of which is
killed while the inventory runs."""

import json
import os
import signal

import pytest

distributed = pytest.importorskip("distributed")
import filever.dask as fd  # noqa: E402


@pytest.fixture(scope="module")
def tree(tmp_path_factory, built_files):
    root = tmp_path_factory.mktemp("tree")
    for d in range(20):
        sub = root / f"d{d:02}" / "deeper"
        sub.mkdir(parents=True)
        for i in range(100):
            body = os.urandom(200) + f"\0@#V{d}:{i}.{d}#@ file {i}\0".encode() if i % 3 else b"no text"
            (sub.parent if i % 2 else sub).joinpath(f"f{i:03}").write_bytes(body)
    (root / "bin").write_bytes(built_files[0].read_bytes())
    (root / "caf\xe9-\udcff".encode("utf-8", "surrogateescape").decode("utf-8", "surrogateescape")).write_bytes(
        b"\0@#ACME:1.2#@ odd name\0")
    os.symlink(root / "bin", root / "link")
    return root


def key(record):
    return record.get("path_base64", "") + record["path"]


def test_inventory_equals_show_and_survives_a_killed_worker(tree, show_json):
    want = sorted(show_json("-r", str(tree)), key=key)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        records = fd.inventory([str(tree)], client, batch_size=40)
        futures = client.compute(records.to_delayed())
        # Once the first batch is done, a worker dies, with whatever batches
        # it ran or held: the scheduler runs them again elsewhere.
        next(distributed.as_completed(futures))
        pids = client.run(os.getpid)
        os.kill(next(iter(pids.values())), signal.SIGKILL)
        got = sorted((r for batch in client.gather(futures) for r in batch), key=key)
        assert got == want
        out = tree.parent / (tree.name + ".jsonl")
        assert fd.to_jsonl(fd.inventory([os.fsencode(tree)], client, batch_size=500), out) == len(want)
        assert [json.loads(line) for line in out.read_text().splitlines()] == want


def test_options_not_yet_supported(tree):
    with pytest.raises(NotImplementedError):
        fd.inventory([tree], hashes=True)
    with pytest.raises(NotImplementedError):
        fd.inventory([tree], archives=True)
