#!/usr/bin/env bash
# One browser test of the forecast and hindcast pages: makes a daily record
# of six years in a scratch folder with the built program (its observed
# flows a GR4J run of the forcing), writes the page of a forecast or of a
# hindcast, raw or corrected, from a file whose name is markup, and checks it
# in headless Chromium (check_forecast_page.mjs). Skipped (status 77)
# without node or Chromium.
#   forecast_browser_test.sh ORVALIS_PROGRAM KIND OUT_DIR
#   KIND: forecast, forecast-corrected, hindcast, hindcast-corrected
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
node "$here/make_inputs.mjs" forcing 2200 24 forcing.csv
"$orvalis" gr4j --params 320,0.4,110,2.2 forcing.csv > flow.csv
input='<img src=x onerror=alert(1)>&.csv'
node "$here/make_inputs.mjs" observed forcing.csv flow.csv "$input"
params=300,0.2,120,2.4
flags=()
case "$kind" in
  forecast|forecast-corrected)
    [ "$kind" = forecast-corrected ] && flags=(--correct)
    "$orvalis" forecast gr4j --params $params --from 1995-06-01 "${flags[@]}" --report page.html "$input" > quantiles.csv
    page=forecast ;;
  hindcast|hindcast-corrected)
    [ "$kind" = hindcast-corrected ] && flags=(--correct)
    "$orvalis" hindcast gr4j --params $params --period 1993-01-01:1995-12-31 --every 7 --members 30 \
      "${flags[@]}" --report page.html "$input" > hindcast.jsonl
    page=hindcast ;;
  *)
    echo "unknown kind $kind" >&2
    exit 2 ;;
esac
cp page.html "$out/$kind.html"
checks=("--text=$input")
[ ${#flags[@]} -gt 0 ] && checks+=(--corrected)
node "$here/check_forecast_page.mjs" page.html "$out/$kind.png" "$page" "${checks[@]}"
