#!/usr/bin/env bash
# Reading scanned pages through the program's own commands, each run with an
# empty reading cache:
#   - one dense page at 300 dpi through `quillmarch call page_words` (a new
#     process: engine started, model loaded, page drawn and read) beside the
#     tesseract command on the same page image, both single-threaded;
#   - a 20-page scanned document through `quillmarch call scan` on one
#     engine and on two (QUILLMARCH_ENGINES);
#   - the cost of the invisible text layer in production: the same document
#     produced with "searchable_scans" on and off, its readings in the cache.
# Usage: bench/ocr_engines.sh   (after scripts/bootstrap and a build; set
# QUILLMARCH_EXE to time another build of the program)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=${QUILLMARCH_EXE:-$root/build/quillmarch}
work="$root/bench/out/ocr_engines"
rm -rf "$work" && mkdir -p "$work/config" "$work/home" "$work/tmp" "$work/out"
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" TMPDIR="$work/tmp"
export XDG_CACHE_HOME="$work/cache" OMP_THREAD_LIMIT=1

python3 "$root/bench/text_pages.py" "$work/text.pdf" 20
pdftoppm -r 300 -gray -png "$work/text.pdf" "$work/page"
img2pdf "$work"/page-*.png -o "$work/scan20.pdf"
img2pdf "$work/page-01.png" -o "$work/scan1.pdf"

page_words='{"path":"'$work/scan1.pdf'","page":0}'
hyperfine -N --warmup 1 --runs 5 --prepare "rm -rf $work/cache" \
  --export-markdown "$work/page.md" \
  -n page_words "$exe call page_words '$page_words'" \
  -n tesseract "tesseract $work/page-01.png $work/tesseract --psm 3"
cat "$work/page.md"

scan='{"path":"'$work/scan20.pdf'","kinds":["ssn","email"],"terms":[]}'
hyperfine -N --runs 2 --prepare "rm -rf $work/cache" --export-markdown "$work/engines.md" \
  -n one-engine "env QUILLMARCH_ENGINES=1 $exe call scan '$scan'" \
  -n two-engines "env QUILLMARCH_ENGINES=2 $exe call scan '$scan'"
cat "$work/engines.md"
hits=$("$exe" call scan "$scan" 2>/dev/null | grep -o '"kind":"ssn"' | wc -l)
echo "SSNs found on the 20 scanned pages: $hits"

# The readings are in the cache now: production costs the layer, not the reading.
sha=$(sha256sum "$work/scan20.pdf" | cut -d' ' -f1)
job() {
  printf '{"job":{"docs":[{"path":"%s","sha256":"%s","redactions":[]}],' "$work/scan20.pdf" "$sha"
  printf '"bates":{"enabled":false,"prefix":"","start":1,"digits":6,"position":"br","size":10,"margin":18},'
  printf '"out_dir":"%s","name_by_bates":false,"dpi":200,"searchable_scans":%s}}' "$work/out" "$1"
}
hyperfine -N --warmup 1 --runs 5 --export-markdown "$work/layer.md" \
  -n with-layer "$exe call produce '$(job true)'" \
  -n without-layer "$exe call produce '$(job false)'"
cat "$work/layer.md"
ls -l "$work"/out/*/*.pdf | awk '{print $5, $NF}' | tail -2
