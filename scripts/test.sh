#!/usr/bin/env bash
# Builds ORVALIS and runs every test: computation, classic gateway through the
# stand-in host, command line and the Scilab 6 toolbox in scilab-cli.
# Usage: scripts/test.sh [build-dir] [extra cmake options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" "$@"
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
