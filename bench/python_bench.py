#!/usr/bin/python3
"""The Python package's figures, against filever show:

    bench/python_bench.py [--build-dir build/release] [--files 10000]
                          [--dask-files 100000] [--no-dask | --dask-only]

  - filever.lookup over the tree of bench/make_tree.py (--files files), one
    thread, against filever show -r -j 1 over the same tree (goal: at most
    1.3 times its time);
  - 8 threads against 1 over --big-files files of 4 MiB (goal: at least 4
    times faster), beside filever show -j 8 against -j 1 over the same
    files, and over the small files of the tree;
  - filever.dask.inventory of a tree of --dask-files files on a
    LocalCluster of 4 worker processes against 1 (goal: at least 3 times
    faster), and the scheduling cost per file beside the lookup's (goal:
    under 20%): the one-worker inventory's time less that of the same
    lookups by one filever show -r -j 1 --json over the tree, per file,
    over the lookup time per file.

Each time is the best of --runs (default 5) after a run that warms the page
cache. It runs with the package of python/ over the library of the build
directory (FILEVER_LIBRARY, FILEVER_COMMAND). The trees go in a temporary
directory.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent


def best(runs, work):
    work()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def walk(root):
    files = []
    for directory, subdirectories, names in os.walk(root):
        subdirectories.sort()
        files.extend(os.path.join(directory, n) for n in sorted(names))
    return files


def goal(name, value, met):
    print(f"  {name}: {value}  ({'met' if met else 'missed'})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=str(REPO / "build" / "release"))
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--dask-files", type=int, default=100000)
    parser.add_argument("--big-files", type=int, default=256)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-dask", action="store_true")
    parser.add_argument("--dask-only", action="store_true", help="only the figures of filever.dask")
    args = parser.parse_args()
    build = Path(args.build_dir)
    command = str(build / "filever" / "filever")
    os.environ["FILEVER_LIBRARY"] = str(build / "makecsd" / "libfilever.so")
    os.environ["FILEVER_COMMAND"] = command
    sys.path.insert(0, str(REPO / "python"))
    import filever

    print("load average at the start: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
    with tempfile.TemporaryDirectory(prefix="python_bench.") as tmp:
        if args.dask_only:
            return dask_figures(args, command, tmp)
        tree = Path(tmp) / "tree"
        subprocess.run([sys.executable, str(HERE / "make_tree.py"), "--files", str(args.files), str(tree)],
                       check=True, stdout=subprocess.DEVNULL)
        files = walk(tree)
        print(f"tree: {len(files)} files")
        shown = best(args.runs, lambda: subprocess.run([command, "show", "-r", "-j", "1", str(tree)],
                                                       stdout=subprocess.DEVNULL))
        one = best(args.runs, lambda: [filever.lookup(p) for p in walk(tree)])
        print(f"  filever show -r -j 1: {shown:.3f} s; filever.lookup, one thread, walk included: {one:.3f} s")
        goal("lookup / show -j 1", f"{one / shown:.2f}x (goal <= 1.3x)", one / shown <= 1.3)

        def in_threads(pool, paths):
            # Each thread looks up a slice of the files: one task per thread,
            # not one future per file.
            slices = [paths[at::8] for at in range(8)]
            return list(pool.map(lambda part: [filever.lookup(p) for p in part], slices))

        with ThreadPoolExecutor(8) as pool:
            small8 = best(args.runs, lambda: in_threads(pool, files))
            small8f = best(args.runs, lambda: list(pool.map(filever.lookup, files)))
        small1 = best(args.runs, lambda: [filever.lookup(p) for p in files])
        print(f"  small files: 1 thread {small1:.3f} s, 8 threads {small8:.3f} s: {small1 / small8:.2f}x; "
              f"with a future per file {small8f:.3f} s: {small1 / small8f:.2f}x")

        big = Path(tmp) / "big"
        big.mkdir()
        large = []
        for i in range(args.big_files):
            path = big / f"b{i:02}"
            path.write_bytes(os.urandom(4 << 20).replace(b"@#", b"@@"))
            large.append(str(path))
        with ThreadPoolExecutor(8) as pool:
            big8 = best(args.runs, lambda: in_threads(pool, large))
        big1 = best(args.runs, lambda: [filever.lookup(p) for p in large])
        print(f"  {len(large)} files of 4 MiB: 1 thread {big1:.3f} s, 8 threads {big8:.3f} s")
        goal("8 threads / 1 on 4 MiB files", f"{big1 / big8:.2f}x (goal >= 4x)", big1 / big8 >= 4)
        # What the machine gives the library's own threads on the same files,
        # page cache and memory bandwidth included: the bound of the above.
        own1 = best(args.runs, lambda: subprocess.run([command, "show", "-j", "1", *large], stdout=subprocess.DEVNULL))
        own8 = best(args.runs, lambda: subprocess.run([command, "show", "-j", "8", *large], stdout=subprocess.DEVNULL))
        print(f"  the same files, filever show -j 1 {own1:.3f} s, -j 8 {own8:.3f} s: {own1 / own8:.2f}x")

        if not args.no_dask:
            dask_figures(args, command, tmp)


def dask_figures(args, command, tmp):
    import distributed
    import filever.dask as fd

    dask_tree = Path(tmp) / "dask"
    subprocess.run([sys.executable, str(HERE / "make_tree.py"), "--files", str(args.dask_files),
                    str(dask_tree)], check=True, stdout=subprocess.DEVNULL)
    print(f"dask tree: {len(walk(dask_tree))} files")
    local = best(args.runs, lambda: subprocess.run([command, "show", "-r", "-j", "1", "--json", str(dask_tree)],
                                                   stdout=subprocess.DEVNULL))
    times = {}
    for workers in (1, 4):
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, distributed.Client(cluster) as client:
            client.run(lambda: __import__("filever.dask"))
            times[workers] = best(args.runs, lambda: fd.inventory([str(dask_tree)], client).compute())
            if workers == 4:
                listed = best(args.runs, lambda: fd.inventory([str(dask_tree)], client))
        print(f"  {workers} worker process(es): {times[workers]:.3f} s")
    print(f"  the same lookups by filever show -r -j 1 --json: {local:.3f} s; "
          f"inventory() alone (listing, batches submitted as made; 4 workers): {listed:.3f} s")
    goal("4 workers / 1", f"{times[1] / times[4]:.2f}x (goal >= 3x)", times[1] / times[4] >= 3)
    overhead = (times[1] - local) / local
    goal("scheduling per file / lookup per file", f"{overhead * 100:.1f}% (goal < 20%)", overhead < 0.2)
    print("load average at the end: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
