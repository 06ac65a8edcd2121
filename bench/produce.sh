#!/usr/bin/env bash
# A 1,000-page production (five 200-page text documents, one page in ten
# redacted) at 200 dpi through the command path, beside the floor (render +
# JPEG of the redacted pages and import of the others, in one process) and
# a peer built from qpdf, pdftoppm and img2pdf; then peak memory for jobs of
# 200, 1,000 and 2,000 pages.
# Usage: bench/produce.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" produce_bench produce

bench="$build/produce_bench"
mkdir -p "$work/five" "$work/one" "$work/ten"
"$bench" make-documents "$work/five" 5 200
"$bench" make-documents "$work/one" 1 200
"$bench" make-documents "$work/ten" 10 200

hyperfine -N --warmup 1 --runs 5 --export-markdown "$work/results.md" \
  -n floor "$bench floor $work/five" \
  -n produce-command "$bench command $work/five $work/out" \
  -n qpdf-pdftoppm-img2pdf "bash $root/bench/produce_peer.sh $work/five $work/peer"
cat "$work/results.md"

echo
echo "| pages | peak resident memory |"
echo "|---:|---:|"
for set in one:200 five:1000 ten:2000; do
  kb=$(/usr/bin/time -f '%M' "$bench" command "$work/${set%%:*}" "$work/out-memory" 2>&1 >/dev/null | tail -1)
  echo "| ${set##*:} | $((kb / 1024)) MB |"
done
