#!/usr/bin/env bash
# scan time of a long document of ordinary prose without personal data
# (117 pages unless told), with every kind, for one build beside another,
# on one engine (the steadiest figure on a shared machine) and on the
# default number; then each build's hits on it and the detectors' own time.
# Usage: bench/detection/scan_time.sh BEFORE_QUILLMARCH AFTER_QUILLMARCH [PAGES]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
before=$1 after=$2 pages=${3:-117}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

doc="$work/prose.pdf"
python3 "$here/prose.py" "$doc" "$pages"
kinds='["ssn","email","phone","card","account","ein","dob","date","address","ip","id_number"]'
args="{\"path\":\"$doc\",\"kinds\":$kinds,\"terms\":[]}"

for engines in 1 ""; do
  echo "engines: ${engines:-default}"
  QUILLMARCH_ENGINES=$engines hyperfine -N --warmup 2 --runs 20 \
    -n before "$before call scan '$args'" -n after "$after call scan '$args'"
done
for program in "$before" "$after"; do
  echo "hits of $program:"
  "$program" call scan "$args" | python3 -c 'import collections, json, sys
hits = json.load(sys.stdin)
print(len(hits), dict(collections.Counter(h["kind"] for h in hits)))'
done
bench=$(dirname "$after")/detector_bench
if [ -x "$bench" ]; then "$bench" "$doc" 5; fi
