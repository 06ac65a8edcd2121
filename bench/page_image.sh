#!/usr/bin/env bash
# page_image at 1200 px over a 50-page text document: our command path beside
# the floor (engine render + TurboJPEG in one process) and two peers.
# Usage: bench/page_image.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" page_image_bench page_image

doc="$work/fifty-pages.pdf"
"$build/page_image_bench" make-document "$doc" 50

# mutool 1.21 cannot write JPEG; it writes uncompressed PNM, which spares it
# the encoding work the others do.
hyperfine -N --warmup 3 --runs 30 --export-markdown "$work/results.md" \
  -n floor "$build/page_image_bench floor $doc 1200 $work/floor" \
  -n floor-reopen "$build/page_image_bench floor-reopen $doc 1200 $work/floor-reopen" \
  -n command-path "$build/page_image_bench command $doc 1200 $work/command" \
  -n pdftoppm "pdftoppm -jpeg -jpegopt quality=82 -scale-to-x 1200 -scale-to-y -1 $doc $work/pdftoppm" \
  -n mutool "mutool draw -q -w 1200 -o $work/mutool-%d.pnm $doc"
cat "$work/results.md"
