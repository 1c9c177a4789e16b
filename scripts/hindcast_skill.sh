#!/usr/bin/env bash
# Hindcasts of a catchment of the shared observed data, raw and corrected,
# and their CRPS skill by lead against climatology and persistence.
#   bash scripts/hindcast_skill.sh [DAILY_CSV] [BUILD]
# DAILY_CSV holds Date,P,T,E,Qls,Qmm (default: catchment L0123001 of the
# shared data beside the source tree); BUILD the build folder (default
# build). GR4J is calibrated on 1990-1994 after a 1989 warm-up, then
# forecasts are issued every 5 days over 1995-1999.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
daily=${1:-$here/../shared/data/catchment-L0123001/daily.csv}
build=${2:-$here/build}
orvalis=$build/cli/orvalis
if [ ! -f "$daily" ]; then
  echo "no shared data at $daily: nothing to do" >&2
  exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# date,rainfall,pe,observed (mm/day).
awk -F, 'NR > 1 { print $1 "," $2 "," $4 "," $6 }' "$daily" > "$scratch/series.csv"
params=$("$orvalis" calibrate gr4j --warmup 1989-01-01:1989-12-31 --period 1990-01-01:1994-12-31 "$scratch/series.csv" |
  python3 -c 'import json, sys; print(",".join(repr(x) for x in json.load(sys.stdin)["params"]))')
echo "GR4J parameters (1990-1994): $params"
start=$(date +%s.%N)
"$orvalis" hindcast gr4j --params "$params" --period 1995-01-01:1999-12-31 --every 5 --correct \
  "$scratch/series.csv" > "$scratch/hindcast.jsonl"
end=$(date +%s.%N)
echo "hindcast 1995-1999 every 5 days, 100 members x 30 days, corrected: $(python3 -c "print(round($end - $start, 2))") s"
tail -n 1 "$scratch/hindcast.jsonl" | python3 -c '
import json, sys
s = json.load(sys.stdin)["summary"]
print("issues %d, thresholds low %.4g high %.4g" % (s["issues"], s["thresholds"]["low"], s["thresholds"]["high"]))
print("lead  raw/clim  raw/pers  corr/clim  corr/pers  spread-skill raw corr")
for l in s["by_lead"]:
    k, r = l["skill"], l["spread_skill"]
    print("%4d  %8.3f  %8.3f  %9.3f  %9.3f  %16.3f %4.3f" % (l["lead"], k["raw_climatology"], k["raw_persistence"],
          k["corrected_climatology"], k["corrected_persistence"], r["raw"], r["corrected"]))
'
