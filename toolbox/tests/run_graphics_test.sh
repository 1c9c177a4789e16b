#!/bin/bash
# Runs one plot test of the toolbox (tests/graphics/NAME.sce) in the Java
# Scilab under a virtual X server, where the plots are drawn straight into
# PNG files. Exits 77 (skipped) when scilab-adv-cli or xvfb-run is missing,
# else with the status of the test.
#   run_graphics_test.sh SCILAB_ADV_CLI XVFB_RUN TOOLBOX_DIR TEST
set -u
scilab=${1:?usage: run_graphics_test.sh SCILAB_ADV_CLI XVFB_RUN TOOLBOX_DIR TEST}
xvfb_run=${2:?usage: run_graphics_test.sh SCILAB_ADV_CLI XVFB_RUN TOOLBOX_DIR TEST}
toolbox=${3:?usage: run_graphics_test.sh SCILAB_ADV_CLI XVFB_RUN TOOLBOX_DIR TEST}
test=${4:?usage: run_graphics_test.sh SCILAB_ADV_CLI XVFB_RUN TOOLBOX_DIR TEST}

if [ ! -x "$scilab" ]; then
    echo "SKIPPED: scilab-adv-cli not found (Debian package scilab): the plots are not drawn."
    exit 77
fi
if [ ! -x "$xvfb_run" ]; then
    echo "SKIPPED: xvfb-run not found (Debian package xvfb): the plots are not drawn."
    exit 77
fi

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
log="$work/output.txt"
# xvfb-run -a takes the first free display from its start number; tests
# starting at the same moment may pick the same one, so each starts its
# search at a number of its own and a server that fails to start is tried
# once more. The Java Scilab now and then hangs while it starts under the
# virtual server, before it reads the test (no output at all; a plot test
# takes a few seconds): such a run is stopped after 110 s and tried once
# more, saying so. A test that fails, or hangs twice, fails.
for attempt in 1 2; do
    display=$((100 + RANDOM % 800))
    mkdir -p "$work/home"
    HOME="$work/home" ORVALIS_TOOLBOX_DIR="$toolbox" ORVALIS_PNG_DIR="$work" \
        timeout 110 "$xvfb_run" -a -n "$display" "$scilab" -nb -quit -nouserstartup -noatomsautoload -f "$test" \
        </dev/null >"$log" 2>&1
    status=$?
    grep -v '^Picked up _JAVA_OPTIONS' "$log"
    if [ "$status" -eq 124 ]; then
        # What the stopped xvfb-run leaves running: the Scilab of this test.
        pkill -KILL -f -- "-f $test" 2>/dev/null
        if [ "$attempt" -eq 1 ]; then
            echo "the Java Scilab did not end within 110 s: trying once more"
            continue
        fi
    fi
    if [ "$status" -eq 0 ] || ! grep -q 'xvfb-run: error' "$log"; then
        break
    fi
done
exit "$status"
