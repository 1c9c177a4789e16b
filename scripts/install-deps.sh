#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing ORVALIS needs.
# Does nothing when every package is already there.
# ORVALIS_NO_SCILAB=1 leaves out Scilab and what only its help and module
# archive need; ORVALIS_FUZZ=1 adds clang and its libFuzzer and sanitizer
# runtimes, for the fuzzing harnesses.
set -euo pipefail

packages=(
  cmake make g++ binutils pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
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

missing=()
for p in "${packages[@]}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
