#!/usr/bin/env bash
# One engine against two, through the engine pool the app uses: a 200-page
# production with every page redacted at 200 dpi, a scan of a 500-page text
# document (all nine kinds, five terms), a burst of 8 page images at
# 1200 px; then each engine's peak memory for productions of 200 and 2,000
# pages (ten 200-page documents). Prints the load average before and after:
# the machine is shared.
# Usage: bench/engines.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" engines_bench engines
cmake --build "$build" --target quillmarch >/dev/null

bench="$build/engines_bench"
exe="$build/quillmarch"
runs=${RUNS:-3}
"$bench" make-document "$work/200.pdf" 200
"$bench" make-document "$work/500.pdf" 500
ten=()
for d in $(seq 1 10); do cp "$work/200.pdf" "$work/ten-$d.pdf"; ten+=("$work/ten-$d.pdf"); done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$runs"); do
  for engines in 1 2; do
    "$bench" produce "$exe" "$engines" 200 "$work/out-$engines" "$work/200.pdf"
    "$bench" scan "$exe" "$engines" "$work/500.pdf"
    "$bench" images "$exe" "$engines" "$work/500.pdf"
  done
  rm -rf "$work"/out-*
done
echo "load between: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" produce "$exe" 2 200 "$work/out-memory" "${ten[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
