#!/usr/bin/env bash
# What finding names of people costs and finds: `quillmarch call scan` of a
# 117-page thesis-like prose document with the page's default kinds, with
# and without "name", on one engine and on the default pool; the peak
# resident memory of the largest process of a one-engine scan (the engine)
# with and without names (the word table is read-only data, paged in as it
# is touched); then recall and
# precision on the labelled lines of bench/detection/names.
# Times the build in build/ (or QUILLMARCH_BUILD).
# Usage: bench/names.sh   (after scripts/bootstrap and scripts/build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUILLMARCH_BUILD:-$root/build}"
work="$root/bench/out/names"
rm -rf "$work" && mkdir -p "$work"
exe="$build/quillmarch"

doc="$work/thesis.pdf"
python3 "$root/bench/thesis_pages.py" "$doc" 117
kinds='"ssn","email","phone","card","account","dob","address","covered"'
without="{\"path\":\"$doc\",\"kinds\":[$kinds],\"terms\":[]}"
with="{\"path\":\"$doc\",\"kinds\":[$kinds,\"name\"],\"terms\":[]}"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

hyperfine -N --warmup 2 --runs 10 --export-markdown "$work/results.md" \
  -n "one engine, without names" "env QUILLMARCH_ENGINES=1 $exe call scan '$without'" \
  -n "one engine, with names" "env QUILLMARCH_ENGINES=1 $exe call scan '$with'" \
  -n "default engines, without names" "$exe call scan '$without'" \
  -n "default engines, with names" "$exe call scan '$with'"
cat "$work/results.md"

for args in "$without" "$with"; do
  QUILLMARCH_ENGINES=1 "$exe" call scan "$args" > "$work/hits.json"
  hits=$(python3 -c 'import json,sys; h=json.load(open(sys.argv[1])); print(len(h), "hits,", sum(x["kind"]=="name" for x in h), "names,", sum(x["kind"]=="name" and x["conf"]>=0.75 for x in h), "switched on")' "$work/hits.json")
  echo "$hits"
done
# The peak resident memory of the largest of the front end and its engine,
# as the kernel reports it for the waited-for processes.
for args in "$without" "$with"; do
  /usr/bin/time -f "peak resident memory %M KiB" env QUILLMARCH_ENGINES=1 "$exe" call scan "$args" 2>&1 >/dev/null | tail -1
done

python3 "$root/bench/detection/names/evaluate.py" "$build" "$work/evaluation"
