#!/usr/bin/env bash
# The peer for bench/produce.sh: every tenth page of each document rendered
# at 200 dpi by pdftoppm, wrapped as a page by img2pdf, and qpdf splicing
# those pages between the untouched ones. It burns no boxes and stamps no
# numbers, so it does less than a production.
# Usage: produce_peer.sh DOCUMENT_FOLDER OUTPUT_FOLDER
set -euo pipefail
out="$2"
rm -rf "$out" && mkdir -p "$out"
for doc in "$1"/*.pdf; do
  name=$(basename "$doc" .pdf)
  pages=$(qpdf --show-npages "$doc")
  splice=()
  for ((p = 1; p <= pages; p++)); do
    if (((p - 1) % 10 == 0)); then
      pdftoppm -r 200 -jpeg -jpegopt quality=85 -f "$p" -l "$p" -singlefile "$doc" "$out/$name-$p"
      img2pdf -o "$out/$name-$p.pdf" "$out/$name-$p.jpg"
      splice+=("$out/$name-$p.pdf" 1)
    else
      splice+=("$doc" "$p")
    fi
  done
  qpdf --empty --pages "${splice[@]}" -- "$out/$name.pdf"
done
