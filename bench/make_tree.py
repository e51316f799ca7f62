#!/usr/bin/env python3
"""Writes a tree of small files for bench/compare_tree.sh and bench/compare_archive.sh.

    make_tree.py [--files N] [--make-module PROGRAM] DIR

DIR gets N files (default 10,000) in two levels of directories, 256 bytes
to 16 KiB each. A tenth of them carry a version signature: with PROGRAM (the
tests' make_module) half of those are NE and LX modules whose description is
the signature, the rest are plain files with an "@#VENDOR:1.2#@ description"
text among other bytes. The other files are random bytes and lines of words,
none with "@#" in them. The same N gives the same tree.
"""
import argparse
import os
import random
import subprocess
import tempfile

WORDS = ("serial port driver module library printer network requester display "
         "kernel loader table entry value field record buffer device").split()


NO_AT = bytes(b if b != 0x40 else 0x41 for b in range(256))


def small_size(rng):
    """256 bytes to 16 KiB, more small files than large ones."""
    return int(256 * 2 ** rng.uniform(0, 6))


def random_bytes(rng, size):
    """Bytes without '@', so that they hold no signature start."""
    return rng.randbytes(size).translate(NO_AT)


def text_lines(rng, size):
    out = []
    length = 0
    while length < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12))) + "\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def signature(rng, index):
    vendor = rng.choice(("ACME", "BENCH", "TREE", "ORVEX"))
    return "@#%s:%d.%d#@ %s %d" % (vendor, rng.randint(1, 20), rng.randint(0, 99),
                                    " ".join(rng.sample(WORDS, 3)), index)


def modules(make_module, rng, count, work):
    """count module files' bytes, NE and LX by turns, from make_module."""
    out = []
    for i in range(count):
        kind, flags = ("ne", "0x8000") if i % 2 == 0 else ("lx", "0x8000")
        path = os.path.join(work, "module")
        subprocess.run([make_module, kind, flags, signature(rng, i), path], check=True)
        with open(path, "rb") as f:
            out.append(f.read())
    return out


def main():
    parser = argparse.ArgumentParser(description="Writes a tree of small files for bench/compare_tree.sh and bench/compare_archive.sh.")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--make-module", help="the tests' make_module program")
    parser.add_argument("dir")
    args = parser.parse_args()

    rng = random.Random(args.files)
    signed = args.files // 10
    with tempfile.TemporaryDirectory() as work:
        # A few dozen distinct modules, each written many times over with
        # different bytes behind it.
        module_bytes = modules(args.make_module, rng, 40, work) if args.make_module else []
    for i in range(args.files):
        sub = os.path.join(args.dir, "d%02d" % (i % 10), "e%02d" % (i // 10 % 10))
        os.makedirs(sub, exist_ok=True)
        size = small_size(rng)
        if i % 10 == 3 and module_bytes and (i // 10) % 2 == 0:
            data = rng.choice(module_bytes) + random_bytes(rng, size)
            name = "m%05d.dll" % i
        elif i % 10 == 3:
            head = random_bytes(rng, rng.randint(0, size))
            data = head + b"\0" + signature(rng, i).encode() + b"\0" + random_bytes(rng, size - len(head))
            name = "s%05d.bin" % i
        elif i % 2 == 0:
            data = random_bytes(rng, size)
            name = "r%05d.bin" % i
        else:
            data = text_lines(rng, size)
            name = "t%05d.txt" % i
        with open(os.path.join(sub, name), "wb") as f:
            f.write(data)
    print("%d files, %d of them signed, in %s" % (args.files, signed, args.dir))


if __name__ == "__main__":
    main()
