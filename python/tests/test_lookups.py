"""Lookups of files and of file objects, against the command."""

import io
import os
import zipfile
from concurrent.futures import ThreadPoolExecutor

import pytest

import filever


def test_lookup_gives_the_answer_of_show(built_files, show_json):
    for path in built_files:
        [want] = show_json(str(path))
        got = filever.lookup(path)
        assert (got.text, got.where, got.offset, got.kind) == (want["text"], want["where"], want["offset"],
                                                             want["kind"])
        assert got.version.file_version == want["record"]["szFileVersion"]


def test_texts_are_those_of_show_all(built_files, show_json):
    for path in built_files:
        want = show_json("--all", str(path))
        got = list(filever.texts(path))
        assert [(t.text, t.where, t.offset) for t in got] == [(w["text"], w["where"], w["offset"]) for w in want]


@pytest.fixture
def odd_files(tmp_path):
    """A file without a text, one with only a text that does not parse, one
    with an unlikely signature, and one whose name is not UTF-8."""
    (tmp_path / "none").write_bytes(b"nothing here")
    (tmp_path / "malformed").write_bytes(b"\0@#ACME:1.2#@##2##x@@ y\0")
    (tmp_path / "unlikely").write_bytes(b"\0@#\x01\x02:9.9#@ x\0")
    name = os.fsencode(str(tmp_path)) + b"/caf\xe9"
    with open(name, "wb") as out:
        out.write(b"\0@#ACME:3.4#@ named in Latin-1\0")
    return tmp_path, name


def test_files_without_an_answer_give_none(odd_files, show_json):
    tree, _ = odd_files
    for name in ("none", "malformed", "unlikely"):
        assert filever.lookup(tree / name) is None
        assert show_json(str(tree / name)) == []
    assert [t.code for t in filever.texts(tree / "malformed")] == [5]
    assert [t.kind for t in filever.texts(tree / "unlikely")] == ["unlikely"]
    assert list(filever.texts(tree / "none")) == []


def test_bytes_paths(odd_files, show_json):
    _, name = odd_files
    answer = filever.lookup(name)
    assert answer.version.vendor == "ACME"
    [want] = show_json(os.fsdecode(name))
    assert want["path_base64"] and want["text"] == answer.text


def test_files_that_cannot_be_read_raise(tmp_path, show_json):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    cases = [(tmp_path / "missing", FileNotFoundError), (tmp_path, IsADirectoryError), (fifo, OSError)]
    for path, error in cases:
        with pytest.raises(error):
            filever.lookup(path)
        with pytest.raises(error):
            list(filever.texts(path))
    with pytest.raises(ValueError):
        filever.lookup("a\0b")


def test_file_objects_answer_as_their_bytes(built_files, tmp_path):
    for path in built_files:
        data = path.read_bytes()
        want = filever.lookup(path)
        # The bytes' answer: a file object has no attributes, and these files have none.
        assert filever.lookup(io.BytesIO(data)) == want
        with open(path, "rb") as f:
            assert filever.lookup(f) == want
        assert [t.text for t in filever.texts(io.BytesIO(data))] == [
            t.text for t in filever.texts(path) if t.where in ("bytes", "header")]
    archive = tmp_path / "a.zip"
    with zipfile.ZipFile(archive, "w") as z:
        z.write(built_files[2], "serial.dll")
    with zipfile.ZipFile(archive) as z, z.open("serial.dll") as member:
        assert filever.lookup(member).version.vendor == "SAMPLE"
    assert filever.lookup(io.BytesIO(b"")) is None


class Failing(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, buffer):
        raise OSError(5, "the disk went away")


class Greedy:
    """A file object that says it gave more bytes than it was asked for."""

    def readinto(self, buffer):
        return len(buffer) + 1


class ReadOnly:
    """A file object with read alone, giving its bytes a few at a time."""

    def __init__(self, data, size=7):
        self.data, self.size = data, size

    def read(self, n):
        piece, self.data = self.data[: min(n, self.size)], self.data[min(n, self.size):]
        return piece


class TooMuch:
    def read(self, n):
        return b"x" * (n + 1)


def test_file_objects_that_fail_raise():
    for bad, error in ((Failing(), OSError), (Greedy(), filever.StreamError), (TooMuch(), filever.StreamError)):
        with pytest.raises(error):
            filever.lookup(bad)
        with pytest.raises(error):
            list(filever.texts(bad))
    # The thread's context is usable after a failure.
    assert filever.lookup(io.BytesIO(b"\0@#ACME:1.2#@ x\0")).version.minor == 2


def test_file_objects_read_in_small_pieces(built_files):
    data = built_files[2].read_bytes()
    assert filever.lookup(ReadOnly(data)) == filever.lookup(io.BytesIO(data))


def test_texts_of_a_stream_interleave_with_other_lookups(built_files):
    data = built_files[0].read_bytes()
    seen = []
    for text in filever.texts(io.BytesIO(data)):
        seen.append(text.text)
        assert filever.lookup(io.BytesIO(b"\0@#OTHER:9.9#@ y\0")).version.vendor == "OTHER"
    assert seen == [t.text for t in filever.texts(io.BytesIO(data))]


def test_threads_give_the_answers_of_one_thread(tmp_path, built_files):
    files = []
    for i in range(300):
        path = tmp_path / f"f{i}"
        path.write_bytes(os.urandom(i * 37) + f"\0@#V{i % 7}:{i}.{i % 13}#@ n{i}\0".encode() + b"\xff" * i)
        files.append(path)
    files += built_files
    alone = [filever.lookup(p) for p in files]
    with ThreadPoolExecutor(8) as pool:
        assert list(pool.map(filever.lookup, files)) == alone
        assert list(pool.map(lambda p: list(filever.texts(p)), files)) == [list(filever.texts(p)) for p in files]
        streams = list(pool.map(lambda p: filever.lookup(io.BytesIO(p.read_bytes())), files))
    assert [s.text if s else None for s in streams] == [a.text if a else None for a in alone]


def test_help_shows_docstrings():
    assert "file object" in filever.lookup.__doc__
    assert "releases" in filever.Version.__doc__
