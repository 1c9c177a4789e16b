#!/bin/bash
# Runs each tests/unit_tests/*.tst of the toolbox in its own scilab-cli,
# with a fresh temporary HOME, and prints PASS or FAIL per file (with the
# output of a failed file) and the counts. Exits nonzero if any file failed
# or none was found.
#   run_tests.sh SCILAB_CLI TOOLBOX_DIR
set -u
scilab=${1:?usage: run_tests.sh SCILAB_CLI TOOLBOX_DIR}
toolbox=${2:?usage: run_tests.sh SCILAB_CLI TOOLBOX_DIR}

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
