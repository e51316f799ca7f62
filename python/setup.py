"""Builds the package with the filever shared library and the filever
command inside it, so that the installed package needs nothing else: those
named by FILEVER_LIBRARY and FILEVER_COMMAND, else those of the
repository's release build."""

import os
import re
import shutil
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent
BUILDS = ("release", "hardened", "test")


def built(variable: str, inside: str) -> Path:
    named = os.environ.get(variable)
    if named:
        return Path(named).resolve()
    for build in BUILDS:
        candidate = HERE.parent / "build" / build / inside
        if candidate.exists():
            return candidate.resolve()
    raise SystemExit(
        f"{inside} not found: build it first (cmake --workflow --preset release) or name it with {variable}"
    )


def soname(library: Path) -> str:
    """The name the command asks the loader for: libfilever.so.1 of
    libfilever.so.1.0.0."""
    found = re.match(r"lib\w+\.so\.\d+", library.name)
    if not found:
        raise SystemExit(f"{library}: not a versioned shared library")
    return found.group(0)


class BuildWithLibrary(build_py):
    def run(self) -> None:
        super().run()
        package = Path(self.build_lib) / "filever"
        library = built("FILEVER_LIBRARY", "makecsd/libfilever.so")
        shutil.copyfile(library, package / soname(library))
        command = package / "filever"
        shutil.copyfile(built("FILEVER_COMMAND", "filever/filever"), command)
        command.chmod(0o755)


setup(cmdclass={"build_py": BuildWithLibrary})
