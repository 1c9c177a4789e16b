#!/bin/bash
# Runs each tests/unit_tests/*.tst of the toolbox in its own scilab-cli,
# with a fresh temporary HOME, and prints PASS or FAIL per file (with the
# output of a failed file) and the counts. Exits nonzero if any file failed
# or none was found.
#   run_tests.sh [SCILAB_CLI [TOOLBOX_DIR]]
# SCILAB_CLI defaults to scilab-cli found on PATH, TOOLBOX_DIR to the tree
# this script is in. The reference files are read from ORVALIS_REFERENCE_DIR
# and ORVALIS_GR4J_REFERENCE when they are set (ctest sets them to its
# fixtures), else from test_reference/ beside the tree, which the build
# writes (<build>/toolbox/test_reference), so that from a build
#   bash build/toolbox/orvalis/tests/run_tests.sh
# runs every test.
set -u
usage="usage: run_tests.sh [SCILAB_CLI [TOOLBOX_DIR]]"
scilab=${1:-scilab-cli}
toolbox=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
if ! scilab_path=$(command -v "$scilab"); then
    echo "run_tests.sh: $scilab not found (give the path of scilab-cli as first argument). $usage" >&2
    exit 2
fi
if [ ! -d "$toolbox/tests/unit_tests" ]; then
    echo "run_tests.sh: $toolbox is not a toolbox tree (no tests/unit_tests). $usage" >&2
    exit 2
fi
toolbox=$(cd "$toolbox" && pwd)
reference=${ORVALIS_REFERENCE_DIR:-$(dirname "$toolbox")/test_reference}
if [ ! -d "$reference" ]; then
    echo "run_tests.sh: no reference files in $reference (build with ORVALIS_TESTS=ON, or set ORVALIS_REFERENCE_DIR)" >&2
    exit 2
fi
export ORVALIS_REFERENCE_DIR="$reference"
export ORVALIS_GR4J_REFERENCE="${ORVALIS_GR4J_REFERENCE:-$reference/gr4j_reference.txt}"
# A test that starts a second Scilab (trace.tst) starts this one.
export ORVALIS_SCILAB_CLI="$scilab_path"
scilab=$scilab_path

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
for test in "$toolbox"/tests/unit_tests/*.tst; do
    [ -e "$test" ] || continue
    name=$(basename "$test" .tst)
    mkdir -p "$work/$name/home"
    log="$work/$name/output.txt"
    # An address-space limit of 4 GB: results beyond it are refused the same
    # way on any machine, whatever its memory.
    if (ulimit -v 4194304; HOME="$work/$name/home" exec timeout 120 "$scilab" -nb -quit -nouserstartup -noatomsautoload \
            -f "$test" </dev/null >"$log" 2>&1); then
        echo "PASS $name"
        passed=$((passed + 1))
    else
        status=$?
        echo "FAIL $name (exit status $status)"
        sed 's/^/    /' "$log"
        failed=$((failed + 1))
    fi
done

echo "$passed passed, $failed failed"
[ $((passed + failed)) -gt 0 ] && [ "$failed" -eq 0 ]
