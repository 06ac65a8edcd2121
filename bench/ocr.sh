#!/usr/bin/env bash
# Reading one scanned page at 300 dpi: our reading (a new process: engine
# and model loaded, page rendered, recognised) beside the tesseract command
# on the same page image, as the picture we render (PNM, nothing to decode)
# and as the scan stores it (JPEG), all single-threaded; then the recall of
# 200 and 300 dpi against the page's known words, and the cost of the
# invisible text layer per page.
# Usage: bench/ocr.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" ocr_bench ocr

"$build/ocr_bench" make "$work"
# The scan's own picture as the scanner stored it, a JPEG.
pdfimages -j "$work/scan.pdf" "$work/stored"
export OMP_THREAD_LIMIT=1
hyperfine -N --warmup 1 --runs 8 --export-markdown "$work/results.md" \
  -n our-reading "$build/ocr_bench read $work/scan.pdf" \
  -n tesseract-pnm "tesseract $work/page.pnm $work/tesseract-pnm --psm 3" \
  -n tesseract-jpeg "tesseract $work/stored-000.jpg $work/tesseract-jpeg --psm 3"
cat "$work/results.md"
"$build/ocr_bench" parts "$work/scan.pdf"
"$build/ocr_bench" recall "$work/text.pdf" "$work/scan.pdf"
"$build/ocr_bench" layer "$work/scan.pdf" 20
