"""The package as the tests use it: imported from the source tree, over the
library named by FILEVER_LIBRARY, beside the command named by
FILEVER_COMMAND (both from the build the tests run in)."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

REPO = Path(__file__).resolve().parents[2]


def command_path() -> str:
    named = os.environ.get("FILEVER_COMMAND")
    if named:
        return named
    for build in ("test", "release", "hardened"):
        candidate = REPO / "build" / build / "filever" / "filever"
        if candidate.exists():
            return str(candidate)
    pytest.skip("no filever command built")


@pytest.fixture(scope="session")
def command():
    path = command_path()

    def run(*args, check=False):
        return subprocess.run([path, *args], capture_output=True, check=check)

    return run


@pytest.fixture(scope="session")
def show_json(command):
    """The JSON objects of filever show --json ARGS."""

    def run(*args):
        done = command("show", "--json", *args)
        return [json.loads(line) for line in done.stdout.decode().splitlines()]

    return run


@pytest.fixture(scope="session")
def built_files():
    """Files of the build that carry signatures: the command and the library."""
    command = Path(command_path())
    library = Path(os.environ.get("FILEVER_LIBRARY") or command.parents[1] / "makecsd" / "libfilever.so")
    return [command, library.resolve(), REPO / "samples" / "serial.dll"]
