#!/usr/bin/env bash
# One browser test of the report pages: makes the inputs of KIND in a
# scratch folder with the built program, writes the page, and checks it in
# headless Chromium (check_page.mjs). Skipped (status 77) without node or
# Chromium.
#   browser_test.sh ORVALIS_PROGRAM KIND OUT_DIR
#   KIND: daily (30 years, daily), hourly (2 years, hourly, from a joined
#   run output), calibration (the daily series calibrated), large (1e6
#   hourly steps, decimated for display), demo (the demo's page), snow (a
#   snow-coupled run of the mountain example, with its snow panel)
set -euo pipefail
orvalis=$1
kind=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1; then
  echo "SKIP: node is not installed"
  exit 77
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
truth=320,0.4,110,2.2
case "$kind" in
  daily|calibration)
    node "$here/make_inputs.mjs" forcing 10958 24 forcing.csv
    "$orvalis" gr4j --params "$truth" forcing.csv > flow.csv
    node "$here/make_inputs.mjs" observed forcing.csv flow.csv daily.csv
    if [ "$kind" = daily ]; then
      "$orvalis" report gr4j --params 280,0.2,140,2.6 -o page.html daily.csv
      flags=(--balance --not-decimated)
    else
      "$orvalis" calibrate gr4j --report page.html daily.csv > params.jsonl
      flags=(--balance --calibration)
    fi ;;
  hourly)
    node "$here/make_inputs.mjs" forcing 17520 1 forcing.csv
    "$orvalis" gr4j --step 1 --params 320,0.01,110,40 forcing.csv > flow.csv
    "$orvalis" gr4j --step 1 --params 280,0.0,150,52 forcing.csv > simulated.csv
    node "$here/make_inputs.mjs" joined forcing.csv simulated.csv joined-simulated.csv
    # The observed column from the first run, the flows from the second.
    node "$here/make_inputs.mjs" observed forcing.csv flow.csv observed.csv
    paste -d, <(cut -d, -f1-6 joined-simulated.csv) <(cut -d, -f2,3 forcing.csv) <(cut -d, -f4 observed.csv) \
      | sed '1s/.*/date,flow,production_store,routing_store,exchange,effective_rainfall,rainfall,pe,observed/' > joined.csv
    "$orvalis" report gr4j --step 1 --from-run -o page.html joined.csv
    flags=(--not-decimated) ;;
  large)
    node "$here/make_inputs.mjs" forcing 1000000 1 forcing.csv
    "$orvalis" gr4j --step 1 --params 320,0.01,110,40 forcing.csv > flow.csv
    node "$here/make_inputs.mjs" observed forcing.csv flow.csv hourly.csv
    "$orvalis" report gr4j --step 1 --params 280,0.0,150,52 -o page.html hourly.csv
    flags=(--balance --decimated) ;;
  snow)
    # The mountain example, its observed flows a snow-coupled run of it.
    layers=(--layers 800,1300,1800,2300,2800 --reference-elevation 1200)
    mountain="$here/../../examples/mountain-daily.csv"
    "$orvalis" gr4j+snow --params 350,0,90,1.7,0.4,3.5 "${layers[@]}" "$mountain" | tail -n +2 | cut -d, -f2 > flow.txt
    paste -d, <(tail -n +2 "$mountain") flow.txt > mountain.csv
    "$orvalis" report gr4j+snow --params 320,0.2,110,2.0,0.5,3 "${layers[@]}" -o page.html mountain.csv
    flags=(--balance --snow) ;;
  demo)
    "$orvalis" demo --output demo.csv > summary.txt
    mv demo.html page.html
    flags=(--balance) ;;
  *)
    echo "unknown kind $kind" >&2
    exit 2 ;;
esac
cp page.html "$out/$kind.html"
node "$here/check_page.mjs" page.html "$out/$kind.png" "${flags[@]}"
