#!/usr/bin/env bash
# Installs the Python package as the README says, offline, into a new venv
# of Debian's python3 that sees Debian's packages, with this build's
# library and command, and looks a file up with it from elsewhere than the
# source tree, in this process and through the command the package carries.
# Usage: python_install.sh SOURCE_DIR LIBRARY COMMAND SIGNED_FILE
set -euo pipefail
src=$1 library=$(realpath "$2") command=$(realpath "$3") signed=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the package's sources: pip builds in the tree it is given.
cp -r "$src/python" "$work/package"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
FILEVER_LIBRARY=$library FILEVER_COMMAND=$command PIP_NO_INDEX=1 "$work/venv/bin/pip" install --quiet --no-index --no-build-isolation \
    --disable-pip-version-check "$work/package"
rm -rf "$work/package"
cd "$work"
env -u FILEVER_LIBRARY -u FILEVER_COMMAND -u PYTHONPATH -u LD_LIBRARY_PATH "$work/venv/bin/python" - "$signed" <<'PY'
import os, sys
import filever
where = os.path.dirname(filever.__file__)
assert where.startswith(sys.prefix), where
assert os.path.exists(os.path.join(where, "libfilever.so.1")), os.listdir(where)
assert os.access(os.path.join(where, "filever"), os.X_OK), os.listdir(where)
assert os.path.exists(os.path.join(where, "py.typed"))
answer = filever.lookup(sys.argv[1])
assert answer is not None and answer.version.vendor, answer
import filever.dask
[record] = filever.dask.inventory([sys.argv[1]], recursive=False).compute(scheduler="sync")
assert record["text"] == answer.text, record
print("installed:", where, answer.version.vendor, answer.version.file_version)
PY
