"""Inventories of trees of files spread over a Dask cluster.

>>> from distributed import Client
>>> import filever.dask
>>> client = Client("tcp://scheduler:8786")
>>> filever.dask.to_jsonl(filever.dask.inventory(["/srv/releases"], client), "releases.jsonl")

The directories of the trees are listed where ``inventory`` runs, and
their files looked up by the workers in batches, each batch one task: the
worker runs the ``filever`` command that the package carries, ``filever
show -r --json`` over the batch's directories (``--shallow`` for those whose
subdirectories are batches of their own), so the command alone chooses the
files, and every record is the command's own JSON line. The workers need
this package and read access to the same paths; ``archives=True`` needs
libarchive (Debian's libarchive13) on each worker, which the command loads
when it reads archives. A worker that dies takes no records with it: the
scheduler runs its batches again on another worker.
"""

from __future__ import annotations

import json
import logging
import os
import stat as _stat
import itertools
import subprocess
import uuid
from collections.abc import Mapping, Sequence
from typing import Any, Iterable, Iterator, NamedTuple, Optional, Union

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


class _Unit(NamedTuple):
    """What one place on the command's line stands for: a path; the number
    of directory entries it stands for (a weight of its batch, not a count
    of the files the command will take); the root that the inside of its
    files lies below (with hashes, for a directory of a tree), else None;
    and whether the command walks it without descending (show --shallow),
    its subdirectories being units of their own; and for a directory too
    large for one batch, which share of its files the command takes (show
    --part=K/N), else None."""

    path: bytes
    weight: int
    root: Optional[bytes]
    shallow: bool
    part: Optional[tuple[int, int]] = None


def _divided(units: Iterable[_Unit], size: int) -> Iterator[_Unit]:
    """The units, each directory of more than size entries as N units of
    about size entries, the K-th of which the command gives the K-th of
    every N files of its walk: a large directory spreads over the batches,
    and the command alone still chooses its files."""
    for unit in units:
        if unit.weight <= size:
            yield unit
            continue
        parts = -(-unit.weight // size)
        for part in range(1, parts + 1):
            yield unit._replace(weight=-(-unit.weight // parts), part=(part, parts))


def _subdirectories(directory: bytes) -> tuple[int, list[bytes]]:
    """The number of entries of a directory and its subdirectories (not
    links to directories, which a walk that follows no link does not
    enter)."""
    size = 0
    below = []
    with os.scandir(directory) as entries:
        for entry in entries:
            size += 1
            try:
                if entry.is_dir(follow_symlinks=False):
                    below.append(entry.path)
            except OSError:
                pass
    return size, below


def _units(path: bytes, recursive: bool, hashes: bool, known: list, leaves: list) -> None:
    """What the command is given for the path, put into known (units whose
    weight is known) and leaves (directories to be given whole, with
    their root and their number of entries where it was counted here,
    else None for _counted to count them): the path itself;
    or, with recursive, for a directory, each directory of its tree, so
    that the command alone chooses the files of each: one that holds
    subdirectories for the command to walk without descending (show -r
    --shallow), the others whole (show -r), which loses no file were the
    count of subdirectories wrong. Where the file system counts a
    directory's subdirectories in its links (ext4, XFS, tmpfs), a directory
    of two links holds none and is not listed here. With hashes their files
    lie inside the path, as for show -r --hash PATH. A directory that
    cannot be listed here is given all the same, for the command to
    report; one met again on its own way down (a loop of bind mounts) is
    left out, as the command's walk leaves it out."""
    try:
        is_directory = _stat.S_ISDIR(os.stat(path).st_mode)
    except OSError:
        is_directory = False
    if not recursive or not is_directory:
        known.append(_Unit(path, 1, None, False))
        return
    root = path if hashes else None
    # Each directory to look at, with the identities of those above it.
    stack: list[tuple[bytes, tuple]] = [(path, ())]
    while stack:
        directory, above = stack.pop()
        try:
            status = os.stat(directory, follow_symlinks=not above)
            identity = (status.st_dev, status.st_ino)
            if identity in above:
                _log.warning("%s: recursive directory loop", os.fsdecode(directory))
                continue
            size, below = (None, []) if status.st_nlink == 2 else _subdirectories(directory)
        except OSError:
            size, below = None, []
        if below:
            known.append(_Unit(directory, size, root, True))
            stack.extend((sub, above + (identity,)) for sub in below)
        else:
            leaves.append((directory, root, size))


def _counted(leaves: Iterable[tuple[bytes, Optional[bytes], Optional[int]]]) -> Iterator[_Unit]:
    """The directories given whole, each weighed by its number of entries,
    listed here where _units did not count them (1 for one that cannot be
    listed, which the command reports)."""
    for directory, root, size in leaves:
        if size is None:
            try:
                size = len(os.listdir(directory))
            except OSError:
                size = 1
        yield _Unit(directory, max(size, 1), root, False)


#: How many directories given whole are counted before the size of a
#: batch is chosen; the others are counted as their batches are made.
COUNTED_FIRST = 8


def _planned(paths: Iterable[PathArg], recursive: bool, hashes: bool) -> tuple[int, Iterator[_Unit]]:
    """The units of the paths, and an estimate of their weight: the
    directories of the trees are listed at once, but the entries of those
    given whole are counted as the units are taken, so that the first
    batches may run while the rest are counted; their weight is guessed
    from the first COUNTED_FIRST of them. The guess sets the number of
    batches only: each batch is cut by the counts."""
    known: list[_Unit] = []
    leaves: list[tuple[bytes, Optional[bytes], Optional[int]]] = []
    for path in paths:
        _units(os.fsencode(path), recursive, hashes, known, leaves)
    counted = _counted(leaves)
    first = list(itertools.islice(counted, COUNTED_FIRST))
    counted_weight = sum(unit.weight for unit in first)
    weight = sum(unit.weight for unit in known) + counted_weight
    if first:
        weight += (len(leaves) - len(first)) * counted_weight // len(first)
    return weight, itertools.chain(known, first, counted)


def _batch_size(files: int, client: Optional[Any]) -> int:
    """The number of files of a batch that gives each thread of the cluster
    BATCHES_PER_THREAD batches, within the bounds of a batch."""
    threads = sum(client.nthreads().values()) if client is not None else (os.cpu_count() or 1)
    wanted = -(-files // max(1, threads * BATCHES_PER_THREAD))
    return max(SMALLEST_BATCH, min(LARGEST_BATCH, wanted))


def _batches(units: Iterable[_Unit], size: int) -> Iterator[tuple[_Unit, bytes]]:
    """The units in batches of size entries or the first unit past it, so
    that entries divided by size batches are made, not more for the last
    unit of each that would not fit, and of at most BATCH_BYTES bytes of
    paths; the units of one batch share their root and their walk. Each
    batch is its first unit, which tells those, and one string of paths
    behind a NUL each, which goes to a worker at a fraction of the cost of
    a list. Each share of a divided directory is a batch of its own."""
    batch: list[bytes] = []
    first: Optional[_Unit] = None
    files = length = 0
    for unit in units:
        if first is not None and (length + len(unit.path) + 1 > BATCH_BYTES or unit.root != first.root or
                                  unit.shallow != first.shallow or unit.part is not None or
                                  first.part is not None):
            yield first, b"\0" + b"\0".join(batch)
            batch, first, files, length = [], None, 0, 0
        first = first or unit
        batch.append(unit.path)
        files += unit.weight
        length += len(unit.path) + 1
        if files >= size:
            yield first, b"\0" + b"\0".join(batch)
            batch, first, files, length = [], None, 0, 0
    if first is not None:
        yield first, b"\0" + b"\0".join(batch)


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
    archives, ``--hash`` with hashes), as a Dask bag of Record mappings,
    computed in batches of about batch_size directory entries (a larger
    directory shared among batches by show --part) on the cluster of
    client, where each batch starts as soon as it is made, while the rest
    of the trees is still
    counted here (or, when client is None, when the bag is computed, by
    Dask's default scheduler or the default client of this process).
    By default a batch holds as many entries as give each thread of the
    cluster BATCHES_PER_THREAD batches, within SMALLEST_BATCH and
    LARGEST_BATCH. The records are those of ``filever show -r --json`` over
    the same paths, in the order of the batches: sorted, they are its lines.

    A file that could not be read is a record with its error (``error``,
    ``code``, ``errno``) as the command writes it; a batch on which the
    command fails otherwise raises CommandError when the bag is computed.
    With hashes, every file has a record, and its ``inside`` is its path
    inside the path given, as ``filever show -r --hash`` gives it: the
    inventory written by to_jsonl compares with a tree or another inventory
    by ``filever diff``.
    """
    options = ["--no-progress", "-j", "1", "--json"]
    if recursive:
        options.append("-r")
    if archives:
        options.append("--archives")
    if hashes:
        options.append("--hash")
    weight, units = _planned(paths, recursive, hashes)
    if batch_size is None:
        batch_size = _batch_size(weight, client)
    # One task for each batch, which is the bag's partition itself: a task
    # of its own between the two (db.from_delayed) costs the cluster more
    # than the batch's lookups. The name is new at each call: the same
    # paths read again may hold other bytes, and a cluster that still holds
    # the records of an earlier inventory must not hand those back. On a
    # client's cluster each batch starts as soon as it is made, while the
    # directories of the next are still counted here.
    name = "filever-show-" + uuid.uuid4().hex
    graph: dict = {}
    for at, (first, batch) in enumerate(_batches(_divided(units, batch_size), batch_size)):
        walk = ("--shallow",) if first.shallow else ()
        walk += (f"--part={first.part[0]}/{first.part[1]}",) if first.part else ()
        root = (b"--relative-to=" + first.root,) if first.root is not None else ()
        task = (_show_batch, (*options, *walk, *root), batch)
        graph[(name, at)] = task if client is None else client.submit(*task, key=f"{name}-{at}", pure=False)
    bag = db.Bag(graph, name, len(graph)) if graph else db.from_sequence([])
    if client is not None:
        # Bind the bag to the client's cluster: its compute() then runs there.
        bag = _BoundBag(bag.dask, bag.name, bag.npartitions, client)
    return bag


class _BoundBag(db.Bag):
    """A bag that computes on one client's cluster, its partitions gathered
    as they are and joined here, where a task of the cluster would join
    them into one list and send that, record by record."""

    def __init__(self, dsk: Any, name: str, npartitions: int, client: Optional[Any] = None) -> None:
        # The bags that Bag's operations make of this one (map, filter, ...)
        # are of its type, made without a client: they compute as any bag.
        super().__init__(dsk, name, npartitions)
        self._client = client

    def compute(self, **kwargs: Any) -> Any:  # type: ignore[override]
        if self._client is None:
            return super().compute(**kwargs)
        if kwargs:
            # Its batches run on the client's cluster already: another
            # scheduler could not compute them.
            return super().compute(**{**kwargs, "scheduler": self._client})
        return [record for part in _partitions(self, self._client) for record in part]


def _partitions(records: db.Bag, client: Optional[Any]) -> list:
    """The bag's partitions, in order. On a cluster each is fetched as soon
    as its batch is done, while the other batches run, not all at the end."""
    if client is None:
        return list(dask.compute(*records.to_delayed()))
    from distributed import as_completed

    futures = client.compute(records.to_delayed())
    where = {future.key: at for at, future in enumerate(futures)}
    parts: list = [None] * len(futures)
    for future, part in as_completed(futures, with_results=True):
        parts[where[future.key]] = part
    return parts


def to_jsonl(records: db.Bag, path: PathArg, client: Optional[Any] = None) -> int:
    """Computes the records (on the cluster of client, or of the client the
    inventory was given) and writes them to path as JSON Lines, each the
    command's own line, in the bag's order (sorted, those of ``filever show
    -r --json``); returns their number."""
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
