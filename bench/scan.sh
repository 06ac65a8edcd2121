#!/usr/bin/env bash
# scan of a 500-page text document with all nine kinds and five terms,
# beside the floor (page text extraction alone) and pdftotext + grep -P.
# Usage: bench/scan.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" scan_bench scan

doc="$work/five-hundred-pages.pdf"
"$build/scan_bench" make-document "$doc" 500

hyperfine -N --warmup 2 --runs 10 --export-markdown "$work/results.md" \
  -n floor "$build/scan_bench floor $doc" \
  -n floor-threaded "$build/scan_bench floor-threaded $doc" \
  -n scan-direct "$build/scan_bench direct $doc" \
  -n scan-command "$build/scan_bench command $doc" \
  -n pdftotext-grep "bash $root/bench/scan_peer.sh $doc"
cat "$work/results.md"
