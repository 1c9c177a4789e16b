#!/usr/bin/env bash
# Builds the orvalis command line and runs its demo on the embedded example.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVALIS_BUILD_DIR:-$here/build}
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvalis >/dev/null
"$build/cli/orvalis" demo "$@"
