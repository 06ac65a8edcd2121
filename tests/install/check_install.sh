#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the installed
# program finds its engine and its window there and answers a command.
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/quillmarch lib/quillmarch/libpdfium.so lib/quillmarch/libquillmarch-window.so \
  lib/quillmarch/libquillmarch-ocr.so \
  share/applications/com.quillmarch.app.desktop share/icons/hicolor/scalable/apps/com.quillmarch.app.svg \
  share/mime/packages/com.quillmarch.app.xml share/metainfo/com.quillmarch.app.metainfo.xml \
  share/man/man1/quillmarch.1.gz; do
  [ -f "$prefix/$file" ] || { echo "missing $file"; exit 1; }
done
export XDG_CONFIG_HOME="$prefix/config" HOME="$prefix/home" TMPDIR="$prefix"
# A broken copy beside the executable loses to the installed resource folder.
echo "not a library" > "$prefix/bin/libpdfium.so"
answer=$("$prefix/bin/quillmarch" call settings)
case "$answer" in
  *'"version":"0.1.0"'*) echo "installed program answers: $answer" ;;
  *) echo "unexpected answer: $answer"; exit 1 ;;
esac
# The window module comes from the installed folder too: a broken copy
# beside the executable is never tried.
echo "not a library" > "$prefix/bin/libquillmarch-window.so"
help=$("$prefix/bin/quillmarch" --help) || { echo "the installed window did not load"; exit 1; }
[[ "$help" == *--automation* ]] || { echo "unexpected help: $help"; exit 1; }
# The recogniser's module comes from the installed folder as well: a page
# with nothing but its picture is read with a broken copy beside the program.
echo "not a library" > "$prefix/bin/libquillmarch-ocr.so"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
pdftoppm -r 150 -f 1 -l 1 -png "$source_dir/resources/example.pdf" "$prefix/page"
img2pdf "$prefix"/page-1.png -o "$prefix/scan.pdf"
words=$(XDG_CACHE_HOME="$prefix/cache" "$prefix/bin/quillmarch" call page_words \
  "{\"path\":\"$prefix/scan.pdf\",\"page\":0}") || { echo "the installed recogniser did not read"; exit 1; }
[[ "$words" == *'"t":'* ]] || { echo "no words read from the scanned page: $words"; exit 1; }
echo "installed recogniser reads a scanned page: ${words:0:80}..."
