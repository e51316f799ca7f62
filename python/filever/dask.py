"""Inventories of trees of files spread over a Dask cluster.

>>> from distributed import Client
>>> import filever.dask
>>> client = Client("tcp://scheduler:8786")
>>> filever.dask.to_jsonl(filever.dask.inventory(["/srv/releases"], client), "releases.jsonl")

The files are listed where ``inventory`` runs and looked up by the workers
in batches, each batch one task: the worker runs the ``filever`` command
that the package carries, ``filever show --json`` over the batch's files, so
every record is the command's own JSON line. The workers need this package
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
from collections.abc import Mapping
from typing import Any, Iterable, Iterator, Optional, Union

import dask
import dask.bag as db

from . import _native

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: How many files one task looks up at most. A task costs the scheduler and
#: the worker some milliseconds, and starting the command a few more, while
#: the lookup of a small file costs some tens of microseconds: a batch of
#: 2,000 keeps that cost near a tenth of the lookups', spreads 100,000 files
#: over 50 tasks, and a lost worker's batches are quick to run again.
BATCH_SIZE = 2000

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


def _files(path: bytes, recursive: bool) -> Iterator[bytes]:
    """What the command looks at for the path, in the order of its walk:
    the path itself, or with recursive, for a directory, every regular file
    under it, the names of each directory in byte-wise order, a directory
    walked where its name falls; symbolic links, FIFOs, sockets and devices
    met on the way are passed over. A directory that cannot be listed is
    given as it is, for the command to report."""
    try:
        is_directory = _stat.S_ISDIR(os.stat(path).st_mode)
    except OSError:
        is_directory = False
    if not recursive or not is_directory:
        yield path
        return
    stack: list[Iterator[os.DirEntry]] = []
    try:
        stack.append(iter(sorted(os.scandir(path), key=lambda e: e.name)))
    except OSError:
        yield path
        return
    while stack:
        entry = next(stack[-1], None)
        if entry is None:
            stack.pop()
            continue
        try:
            if entry.is_symlink():
                continue
            if entry.is_dir(follow_symlinks=False):
                try:
                    stack.append(iter(sorted(os.scandir(entry.path), key=lambda e: e.name)))
                except OSError:
                    yield entry.path
            elif entry.is_file(follow_symlinks=False):
                yield entry.path
        except OSError:
            # An entry gone since the listing: the command, named it, says so.
            yield entry.path


def _batches(files: Iterable[bytes], size: int) -> Iterator[bytes]:
    """The files in batches of at most size files and BATCH_BYTES bytes of
    paths, each batch one string of paths behind a NUL each, which goes to
    a worker at a fraction of the cost of a list."""
    batch: list[bytes] = []
    length = 0
    for path in files:
        if batch and (len(batch) == size or length + len(path) + 1 > BATCH_BYTES):
            yield b"\0" + b"\0".join(batch)
            batch, length = [], 0
        batch.append(path)
        length += len(path) + 1
    if batch:
        yield b"\0" + b"\0".join(batch)


def _show_batch(options: tuple, paths: bytes) -> list:
    """The records of one batch, on a worker: the command's JSON lines over
    the batch's paths. Files that could not be read are records with their
    error, as the command writes them; any other failure raises
    CommandError, so that no file is lost without a word."""
    arguments = [*_native.show_command(), *options, b"--", *paths.split(b"\0")[1:]]
    done = subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True,
                          env=_native.command_environment(), check=False)
    records = [Record(line) for line in done.stdout.splitlines()]
    if done.returncode not in (0, 1, 3) or (
            done.returncode == 3 and not any(r["error"] is not None for r in records)):
        raise CommandError(done.returncode, done.stderr)
    if done.stderr:
        # The command's errors of files, which the records carry too, and
        # its warnings (of archives) that stop no reading.
        for line in done.stderr.splitlines():
            _log.warning("%s", line.decode("utf-8", "replace"))
    return records


def inventory(
    paths: Iterable[PathArg],
    client: Optional[Any] = None,
    *,
    recursive: bool = True,
    archives: bool = False,
    hashes: bool = False,
    batch_size: int = BATCH_SIZE,
) -> db.Bag:
    """The records of the files of the given paths, the JSON objects of
    ``filever show --json`` (``-r`` with recursive, ``--archives`` with
    archives, ``--hash`` with hashes), as a Dask bag of Record mappings in
    the command's order, computed in batches of at most batch_size files on
    the cluster of client (or Dask's default scheduler when client is None,
    or the default client of this process).

    A file that could not be read is a record with its error (``error``,
    ``code``, ``errno``) as the command writes it; a batch on which the
    command fails otherwise raises CommandError when the bag is computed.
    With hashes, every file has a record, and ``inside`` is the file's own
    name, as the command gives it for a file named on its command line.
    """
    options = ["--no-progress", "-j", "1", "--json"]
    if recursive:
        options.append("-r")
    if archives:
        options.append("--archives")
    if hashes:
        options.append("--hash")
    files: Iterator[bytes] = (f for path in paths for f in _files(os.fsencode(path), recursive))
    show = dask.delayed(_show_batch, pure=True)
    batches = [show(tuple(options), batch) for batch in _batches(files, batch_size)]
    bag = db.from_delayed(batches) if batches else db.from_sequence([])
    if client is not None:
        # Bind the bag to the client's cluster: its compute() then runs there.
        bag = _BoundBag(bag, client)
    return bag


class _BoundBag(db.Bag):
    """A bag that computes on one client's cluster."""

    def __init__(self, bag: db.Bag, client: Any) -> None:
        super().__init__(bag.dask, bag.name, bag.npartitions)
        self._client = client

    def compute(self, **kwargs: Any) -> Any:  # type: ignore[override]
        kwargs.setdefault("scheduler", self._client)
        return super().compute(**kwargs)


def to_jsonl(records: db.Bag, path: PathArg, client: Optional[Any] = None) -> int:
    """Computes the records and writes them to path as JSON Lines, each the
    command's own line, in the bag's order (for one tree, that of
    ``filever show -r --json``); returns their number."""
    kwargs = {"scheduler": client} if client is not None else {}
    computed = records.compute(**kwargs)
    with open(path, "wb") as out:
        for record in computed:
            out.write(record.line + b"\n")
    return len(computed)
