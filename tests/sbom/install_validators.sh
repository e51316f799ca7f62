#!/bin/sh
# Installs into DIR, from the npm registry, what the CycloneDX test needs: the
# official CycloneDX JSON schemas (shipped by @cyclonedx/cyclonedx-library)
# and the ajv validator with its formats. Does nothing when they are there.
#   install_validators.sh DIR
set -eu
dir=$1
if [ -f "$dir/node_modules/ajv/package.json" ] && [ -f "$dir/node_modules/ajv-formats/package.json" ] &&
    [ -d "$dir/node_modules/@cyclonedx/cyclonedx-library/res/schema" ]; then
    exit 0
fi
command -v npm >/dev/null 2>&1 || { echo "install_validators: npm is not installed (scripts/install-deps installs it)" >&2; exit 1; }
mkdir -p "$dir"
npm install --no-audit --no-fund --no-save --prefix "$dir" @cyclonedx/cyclonedx-library ajv ajv-formats >"$dir/npm.log" 2>&1 ||
    { cat "$dir/npm.log" >&2; exit 1; }
