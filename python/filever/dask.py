"""Inventories of trees of files spread over a Dask cluster.

>>> from distributed import Client
>>> import filever.dask
>>> client = Client("tcp://scheduler:8786")
>>> filever.dask.to_jsonl(filever.dask.inventory(["/srv/releases"], client), "releases.jsonl")

The trees are listed where ``inventory`` runs, and their files looked up by
the workers in batches, each batch one task: the worker runs the
``filever`` command that the package carries, ``filever show --json`` over
the batch's files and directories without subdirectories, so every record
is the command's own JSON line. The workers need this package
and read access to the same paths; ``archives=True`` needs libarchive
(Debian's libarchive13) on each worker, which the command loads when it
reads archives. A worker that dies takes no records with it: the scheduler
runs its batches again on another worker.
"""

from __future__ import annotations

import json
import logging
import os
import stat as _stat
import subprocess
import uuid
from collections.abc import Mapping, Sequence
from typing import Any, Iterable, Iterator, Optional, Union

import dask
import dask.bag as db

from . import _native

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: How many batches each thread of the cluster gets: two balance the
#: threads' work, and a lost worker's batches are quick to run again.
BATCHES_PER_THREAD = 2

#: The bounds of a batch's number of files. Each batch costs the scheduler,
#: the worker and the start of the command some 10 milliseconds, the
#: lookup of a small file some 10 microseconds: a batch of 500 files
#: already spends as much on its task as on its lookups, and a batch of
#: 50,000 holds its records (some 30 MB with hashes) in memory at once.
SMALLEST_BATCH = 500
LARGEST_BATCH = 50000

#: How many bytes of paths one task's command line holds at most, well
#: below the host's bound on a command's arguments (2 MiB on Linux, with
#: the environment), whatever the length of the paths.
BATCH_BYTES = 256 * 1024

_log = logging.getLogger(__name__)


class CommandError(RuntimeError):
    """The filever command failed on a batch without reporting its files:
    it could not be started, was stopped by a signal, refused its command
    line, or gave status 3 without a record of a file that could not be
    read (libarchive that could not be loaded, output that could not be
    written). ``status`` is its exit status (negative: the signal) and
    ``stderr`` what it wrote on standard error."""

    def __init__(self, status: int, stderr: bytes) -> None:
        reason = stderr.decode("utf-8", "replace").strip() or "no message"
        super().__init__(f"filever show failed with status {status}: {reason}")
        self.status = status
        self.stderr = stderr


class Record(Mapping):
    """One JSON object of ``filever show --json``: a read-only mapping of
    its keys, and ``line``, the command's JSON line itself (bytes, without
    its line feed). The line is decoded on the first look at a key, so
    records pass between the processes of a cluster as the command wrote
    them."""

    __slots__ = ("line", "_decoded")

    def __init__(self, line: bytes) -> None:
        self.line = line
        self._decoded: Optional[dict] = None

    def _fields(self) -> dict:
        if self._decoded is None:
            self._decoded = json.loads(self.line)
        return self._decoded

    def __getitem__(self, key: str) -> Any:
        return self._fields()[key]

    def __iter__(self) -> Iterator[str]:
        return iter(self._fields())

    def __len__(self) -> int:
        return len(self._fields())

    def __repr__(self) -> str:
        return f"Record({self.line!r})"

    def __reduce__(self) -> Any:
        return (Record, (self.line,))


def _listing(directory: bytes) -> list[tuple[bytes, bool]]:
    """The entries of a directory that the command's walk takes, in its
    order (byte-wise by name), each with whether it is a directory:
    regular files and directories; symbolic links, FIFOs, sockets and
    devices are passed over as the walk passes them over. An entry that
    cannot be looked at is taken as a file, for the command to report."""
    taken = []
    with os.scandir(directory) as entries:
        for entry in entries:
            try:
                if entry.is_symlink():
                    continue
                if entry.is_dir(follow_symlinks=False):
                    taken.append((entry.path, True))
                elif entry.is_file(follow_symlinks=False):
                    taken.append((entry.path, False))
            except OSError:
                taken.append((entry.path, False))
    taken.sort()
    return taken


def _leaf_size(directory: bytes) -> Optional[int]:
    """The number of entries of a directory that holds no directory (but
    perhaps links to directories, which the walk passes over), else None:
    the walk's order does not matter for a directory the command walks.
    Where the file system counts a directory's subdirectories in its links
    (ext4, XFS, tmpfs), a directory of two links holds none, and its names
    alone are counted, at a fraction of the cost of looking at each entry.
    Were the count wrong, the command would still walk the directory as
    show -r does; only the batch would hold more files than counted."""
    if os.stat(directory).st_nlink == 2:
        return max(len(os.listdir(directory)), 1)
    size = 0
    with os.scandir(directory) as entries:
        for entry in entries:
            if entry.is_dir(follow_symlinks=False):
                return None
            size += 1
    return max(size, 1)


def _units(path: bytes, recursive: bool) -> Iterator[tuple[bytes, int, bool]]:
    """What the command is given for the path, in the order of its walk,
    each with the number of files it stands for and whether it is a
    directory given whole: the path itself; or, with recursive, for a
    directory, a directory that holds no directory whole, for the command
    to walk as it would, and the other directories' files one by one. A
    directory that cannot be listed is given as it is, for the command to
    report."""
    try:
        is_directory = _stat.S_ISDIR(os.stat(path).st_mode)
    except OSError:
        is_directory = False
    if not recursive or not is_directory:
        yield path, 1, False
        return
    stack = [iter([(path, True)])]
    while stack:
        item = next(stack[-1], None)
        if item is None:
            stack.pop()
            continue
        entry, directory = item
        if not directory:
            yield entry, 1, False
            continue
        try:
            size = _leaf_size(entry)
            if size is None:
                stack.append(iter(_listing(entry)))
        except OSError:
            yield entry, 1, False
            continue
        if size is not None:
            yield entry, size, True


def _split(units: Iterable[tuple[bytes, int, bool]], size: int) -> Iterator[tuple[bytes, int]]:
    """The units, each directory given whole of more than size files as its
    entries one by one, so that it spreads over batches."""
    for path, weight, whole in units:
        if whole and weight > size:
            try:
                yield from ((entry, 1) for entry, _ in _listing(path))
                continue
            except OSError:
                pass
        yield path, weight


def _batch_size(files: int, client: Optional[Any]) -> int:
    """The number of files of a batch that gives each thread of the cluster
    BATCHES_PER_THREAD batches, within the bounds of a batch."""
    threads = sum(client.nthreads().values()) if client is not None else (os.cpu_count() or 1)
    wanted = -(-files // max(1, threads * BATCHES_PER_THREAD))
    return max(SMALLEST_BATCH, min(LARGEST_BATCH, wanted))


def _batches(units: Iterable[tuple[bytes, int]], size: int) -> Iterator[bytes]:
    """The units in batches of size files or the first unit past it, so
    that files divided by size batches are made, not more for the last
    unit of each that would not fit, and of at most BATCH_BYTES bytes of
    paths; each batch one string of paths behind a NUL each, which goes to
    a worker at a fraction of the cost of a list."""
    batch: list[bytes] = []
    files = length = 0
    for path, weight in units:
        if batch and length + len(path) + 1 > BATCH_BYTES:
            yield b"\0" + b"\0".join(batch)
            batch, files, length = [], 0, 0
        batch.append(path)
        files += weight
        length += len(path) + 1
        if files >= size:
            yield b"\0" + b"\0".join(batch)
            batch, files, length = [], 0, 0
    if batch:
        yield b"\0" + b"\0".join(batch)


class Batch(Sequence):
    """The records of one batch: the command's standard output, one JSON
    line for each record, kept as one string. It passes between the
    processes of a cluster as that string, far faster than as a list of
    records, and gives its records as they are asked for."""

    __slots__ = ("output", "_lines")

    def __init__(self, output: bytes) -> None:
        self.output = output
        self._lines: Optional[list] = None

    def _split(self) -> list:
        if self._lines is None:
            self._lines = self.output.splitlines()
        return self._lines

    def __len__(self) -> int:
        return len(self._split())

    def __getitem__(self, at: Any) -> Any:
        if isinstance(at, slice):
            return [Record(line) for line in self._split()[at]]
        return Record(self._split()[at])

    def __iter__(self) -> Iterator[Record]:
        return (Record(line) for line in self._split())

    def __repr__(self) -> str:
        return f"Batch({len(self)} records)"

    def __reduce__(self) -> Any:
        return (Batch, (self.output,))


def _show_batch(options: tuple, paths: bytes) -> Batch:
    """The records of one batch, on a worker: the command's JSON lines over
    the batch's paths. Files that could not be read are records with their
    error, as the command writes them; any other failure raises
    CommandError, so that no file is lost without a word."""
    arguments = [*_native.show_command(), *options, b"--", *paths.split(b"\0")[1:]]
    done = subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True,
                          env=_native.command_environment(), check=False)
    batch = Batch(done.stdout)
    if done.returncode not in (0, 1, 3) or (
            done.returncode == 3 and not any(r["error"] is not None for r in batch)):
        raise CommandError(done.returncode, done.stderr)
    if done.stderr:
        # The command's errors of files, which the records carry too, and
        # its warnings (of archives) that stop no reading.
        for line in done.stderr.splitlines():
            _log.warning("%s", line.decode("utf-8", "replace"))
    return batch


def inventory(
    paths: Iterable[PathArg],
    client: Optional[Any] = None,
    *,
    recursive: bool = True,
    archives: bool = False,
    hashes: bool = False,
    batch_size: Optional[int] = None,
) -> db.Bag:
    """The records of the files of the given paths, the JSON objects of
    ``filever show --json`` (``-r`` with recursive, ``--archives`` with
    archives, ``--hash`` with hashes), as a Dask bag of Record mappings in
    the command's order, computed in batches of at most batch_size files on
    the cluster of client (or Dask's default scheduler when client is None,
    or the default client of this process). By default a batch holds as
    many files as give each thread of the cluster BATCHES_PER_THREAD
    batches, within SMALLEST_BATCH and LARGEST_BATCH.

    A file that could not be read is a record with its error (``error``,
    ``code``, ``errno``) as the command writes it; a batch on which the
    command fails otherwise raises CommandError when the bag is computed.
    With hashes, every file has a record, and its ``inside`` is its path
    below what the batch named (the file itself, or a directory of files),
    which is not the path inside the tree that ``filever show -r --hash``
    gives: for an inventory to compare with diff, run that command.
    """
    options = ["--no-progress", "-j", "1", "--json"]
    if recursive:
        options.append("-r")
    if archives:
        options.append("--archives")
    if hashes:
        options.append("--hash")
    units = [u for path in paths for u in _units(os.fsencode(path), recursive)]
    if batch_size is None:
        batch_size = _batch_size(sum(weight for _, weight, _ in units), client)
    # One task for each batch, which is the bag's partition itself: a task
    # of its own between the two (db.from_delayed) costs the cluster more
    # than the batch's lookups. The name is new at each call: the same
    # paths read again may hold other bytes, and a cluster that still holds
    # the records of an earlier inventory must not hand those back.
    name = "filever-show-" + uuid.uuid4().hex
    graph = {(name, at): (_show_batch, tuple(options), batch)
             for at, batch in enumerate(_batches(_split(units, batch_size), batch_size))}
    bag = db.Bag(graph, name, len(graph)) if graph else db.from_sequence([])
    if client is not None:
        # Bind the bag to the client's cluster: its compute() then runs there.
        bag = _BoundBag(bag, client)
    return bag


class _BoundBag(db.Bag):
    """A bag that computes on one client's cluster, its partitions gathered
    as they are and joined here, where a task of the cluster would join
    them into one list and send that, record by record."""

    def __init__(self, bag: db.Bag, client: Any) -> None:
        super().__init__(bag.dask, bag.name, bag.npartitions)
        self._client = client

    def compute(self, **kwargs: Any) -> Any:  # type: ignore[override]
        if kwargs:
            return super().compute(**kwargs)
        return [record for part in _partitions(self, self._client) for record in part]


def _partitions(records: db.Bag, client: Optional[Any]) -> list:
    if client is None:
        return list(dask.compute(*records.to_delayed()))
    return client.gather(client.compute(records.to_delayed()))


def to_jsonl(records: db.Bag, path: PathArg, client: Optional[Any] = None) -> int:
    """Computes the records (on the cluster of client, or of the client the
    inventory was given) and writes them to path as JSON Lines, each the
    command's own line, in the bag's order (for one tree, that of
    ``filever show -r --json``); returns their number."""
    if client is None and isinstance(records, _BoundBag):
        client = records._client
    count = 0
    with open(path, "wb") as out:
        for part in _partitions(records, client):
            if isinstance(part, Batch):
                out.write(part.output)
                count += len(part)
            else:
                for record in part:
                    out.write(record.line + b"\n")
                    count += 1
    return count
