"""Inventories of trees of files spread over a Dask cluster.

>>> from distributed import Client
>>> import filever.dask
>>> client = Client("tcp://scheduler:8786")
>>> filever.dask.to_jsonl(filever.dask.inventory(["/srv/releases"], client), "releases.jsonl")

The files are listed where ``inventory`` runs and looked up by the workers
in batches, each batch one task; the workers need this package and read
access to the same paths. A worker that dies takes no records with it: the
scheduler runs its batches again on another worker.
"""

from __future__ import annotations

import json
import os
import stat as _stat
from typing import Any, Iterable, Iterator, Optional, Union

import dask
import dask.bag as db

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: How many files one task looks up. A lookup of a small file costs some
#: 10 microseconds and a task some milliseconds of the scheduler's and the
#: worker's time, so a batch holds thousands; 5,000 still spread 100,000
#: files over 20 tasks, and a lost worker's batches are quick to run again.
BATCH_SIZE = 5000


def _files(path: bytes, recursive: bool) -> Iterator[bytes]:
    """The path itself, or with recursive every regular file under a
    directory, in sorted order, symbolic links met on the way skipped."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        yield path
        return
    if not recursive or not _stat.S_ISDIR(mode):
        yield path
        return
    stack = [path]
    while stack:
        directory = stack.pop()
        try:
            entries = sorted(os.scandir(directory), key=lambda e: e.name)
        except OSError:
            continue
        subdirectories = []
        for entry in entries:
            if entry.is_symlink():
                continue
            if entry.is_dir(follow_symlinks=False):
                subdirectories.append(entry.path)
            elif entry.is_file(follow_symlinks=False):
                yield entry.path
        stack.extend(reversed(subdirectories))


def _lookup_batch(paths: bytes) -> list:
    """The records of one batch, looked up on a worker: the paths come as
    one string, each behind a NUL, which goes to the worker at a fraction
    of the cost of a list of paths."""
    from ._records import show_record

    records = []
    for path in paths.split(b"\0")[1:]:
        record = show_record(path)
        if record is not None:
            records.append(record)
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
    """The records of the files of the given trees, the JSON objects of
    ``filever show -r --json``, as a Dask bag of dicts, computed in batches
    of batch_size files on the cluster of client (or Dask's default
    scheduler when client is None, or the default client of this process).

    hashes=True (the file hashes of ``filever show --hash``) and
    archives=True (``--archives``) are not supported yet and raise
    NotImplementedError.
    """
    if hashes:
        raise NotImplementedError("hashes=True: the library has no file hashes yet")
    if archives:
        raise NotImplementedError("archives=True: the members of archives are not yet looked up from Python")
    files: list[bytes] = []
    for path in paths:
        files.extend(_files(os.fsencode(path), recursive))
    batches = [b"\0" + b"\0".join(files[at:at + batch_size]) for at in range(0, len(files), batch_size)]
    lookup = dask.delayed(_lookup_batch, pure=True)
    bag = db.from_delayed([lookup(batch) for batch in batches]) if batches else db.from_sequence([])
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
    """Computes the records and writes them to path as JSON Lines, sorted by
    path, as ``filever show -r --json`` writes them; returns their number."""
    kwargs = {"scheduler": client} if client is not None else {}
    computed = records.compute(**kwargs)
    computed.sort(key=lambda r: r.get("path_base64", "") + r["path"])
    with open(path, "w", encoding="utf-8") as out:
        for record in computed:
            out.write(json.dumps(record, ensure_ascii=False, separators=(",", ":")) + "\n")
    return len(computed)
