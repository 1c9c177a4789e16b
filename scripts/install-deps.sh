#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing ORVALIS needs,
# and, with npm, the charting library the report pages embed (pinned in
# report/package-lock.json). Does nothing when everything is already there.
# ORVALIS_NO_SCILAB=1 leaves out Scilab and what only its help and module
# archive need; ORVALIS_FUZZ=1 adds clang and its libFuzzer and sanitizer
# runtimes, for the fuzzing harnesses.
set -euo pipefail

packages=(
  cmake make g++ binutils pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  # The elementary functions the results are computed with (portable C,
  # the same bits on every CPU).
  libsleef-dev
  # The Python package: its extension, tests, offline install and Dask batch.
  python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-distributed
  python3-venv python3-pip python3-setuptools python3-wheel
)
# Scilab: the interpreter and headers for the gateway and its tests; the full
# (Java) Scilab with its own help, a virtual X server with its base fonts and
# xauth (which xvfb-run needs) to build the toolbox's help jar; unzip, with
# which ATOMS unpacks the toolbox's module archive.
if [ "${ORVALIS_NO_SCILAB:-0}" != 1 ]; then
  packages+=(scilab-cli scilab-include scilab scilab-doc xvfb xfonts-base xauth unzip)
fi
if [ "${ORVALIS_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi
# The report pages: npm installs their charting library (Debian's nodejs and
# npm unless an npm is on the PATH already), Chromium loads them in the tests.
packages+=(chromium)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The packages of report/package-lock.json, exactly, unless node_modules
# already holds what that lock file names.
report=$(cd "$(dirname "$0")/../report" && pwd)
stamp=$report/node_modules/.installed-package-lock.json
if ! cmp -s "$report/package-lock.json" "$stamp"; then
  echo "Installing the report's charting library: npm ci in report/"
  (cd "$report" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$report/package-lock.json" "$stamp"
fi
