"""Builds the package with a copy of the filever shared library inside it,
so that the installed package needs nothing else: the library named by
FILEVER_LIBRARY, else the one of the repository's release build."""

import os
import shutil
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent
BUILDS = ("release", "hardened", "test")


def library() -> Path:
    named = os.environ.get("FILEVER_LIBRARY")
    if named:
        return Path(named)
    for build in BUILDS:
        candidate = HERE.parent / "build" / build / "makecsd" / "libfilever.so"
        if candidate.exists():
            return candidate
    raise SystemExit(
        "libfilever.so not found: build the library first (cmake --workflow --preset release) "
        "or name it with FILEVER_LIBRARY"
    )


class BuildWithLibrary(build_py):
    def run(self) -> None:
        super().run()
        target = Path(self.build_lib) / "filever" / "libfilever.so"
        shutil.copyfile(library().resolve(), target)


setup(cmdclass={"build_py": BuildWithLibrary})
