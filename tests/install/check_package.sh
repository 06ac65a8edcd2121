#!/usr/bin/env bash
# Builds the Debian package from the build tree into a scratch folder, checks
# its file list and control fields, and runs the unpacked copy with the
# source tree (and the build inside it) hidden, so that only what the
# package holds can make it work. Nothing is installed on the system.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check_package: $*"; exit 1; }

cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$scratch/out/quillmarch_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$scratch/out")"

# Every file the desktop and the program need, and nothing outside /usr.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./#/#' > "$scratch/files"
for file in /usr/bin/quillmarch \
  /usr/lib/quillmarch/libpdfium.so /usr/lib/quillmarch/libquillmarch-window.so \
  /usr/lib/quillmarch/libquillmarch-ocr.so \
  /usr/share/applications/com.quillmarch.app.desktop \
  /usr/share/mime/packages/com.quillmarch.app.xml \
  /usr/share/icons/hicolor/scalable/apps/com.quillmarch.app.svg \
  /usr/share/metainfo/com.quillmarch.app.metainfo.xml \
  /usr/share/man/man1/quillmarch.1.gz; do
  grep -qxF "$file" "$scratch/files" || fail "the package lacks $file"
done
outside=$(grep -v -e '^/$' -e '^/usr/' "$scratch/files" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

# Control fields: the libraries come from dpkg-shlibdeps (the window's, the
# recogniser's and the core's alike), the OCR model and font are named.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillmarch ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
for needed in tesseract-ocr-eng tesseract-ocr-osd fonts-dejavu-core libtesseract5 libc6 libstdc++6 libqpdf libcurl4 \
  libgtk-3-0 libwebkit2gtk-4.1-0; do
  [[ ",$depends" == *", $needed"* || "$depends" == "$needed"* ]] || fail "Depends lacks $needed: $depends"
done
info=$(dpkg-deb -I "$deb")
[[ "$info" == *$'\n Description: prepare PDF documents for a legal production\n  Quillmarch finds'* ]] ||
  fail "no description in: $info"

dpkg-deb -x "$deb" "$scratch/root"
share="$scratch/root/usr/share"
appstreamcli validate --no-net "$share/metainfo/com.quillmarch.app.metainfo.xml" > "$scratch/appstream.log" ||
  { cat "$scratch/appstream.log"; fail "the metainfo file does not validate"; }
grep -qx 'MimeType=application/pdf;application/x-quillmarch;' "$share/applications/com.quillmarch.app.desktop" ||
  fail "the desktop entry does not open PDFs and reviews"
grep -q '<glob pattern="\*.quillmarch"/>' "$share/mime/packages/com.quillmarch.app.xml" ||
  fail "no file type for .quillmarch"
zcat "$share/man/man1/quillmarch.1.gz" | grep -q '^\.SH SYNOPSIS' || fail "the manual page has no synopsis"

cp "$source_dir/resources/example.pdf" "$scratch/example.pdf"
mkdir -p "$scratch/empty" "$scratch/config" "$scratch/home"
export scratch source_dir
# A private mount namespace puts an empty folder over the source tree.
unshare -rm bash -euo pipefail -c '
  mount --bind "$scratch/empty" "$source_dir"
  [ ! -e "$source_dir/resources/libpdfium.so" ] || { echo "the source tree is still visible"; exit 1; }
  export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" TMPDIR="$scratch"
  exe="$scratch/root/usr/bin/quillmarch"

  LD_DEBUG=libs "$exe" call doc_info "{\"path\":\"$scratch/example.pdf\"}" > "$scratch/info.json" 2> "$scratch/libs.log" ||
    { cat "$scratch/libs.log" | grep -v "^ *[0-9]*:" ; echo "the packaged program failed"; exit 1; }
  grep -q "\"pages\":\[{\"w\":612.0,\"h\":792.0},{\"w\":792.0,\"h\":612.0}\]" "$scratch/info.json" ||
    { echo "unexpected doc_info answer: $(cat "$scratch/info.json")"; exit 1; }
  grep -qF -e "calling init: $scratch/root/usr/lib/quillmarch/libpdfium.so" \
    -e "calling init: $scratch/root/usr/bin/../lib/quillmarch/libpdfium.so" "$scratch/libs.log" ||
    { echo "the engine was not the packaged one"; exit 1; }

  # The recogniser module loads from the package: a page that is only a
  # picture gives words.
  pdftoppm -r 150 -f 1 -l 1 -png "$scratch/example.pdf" "$scratch/page"
  img2pdf "$scratch"/page-1.png -o "$scratch/scan.pdf"
  LD_DEBUG=libs XDG_CACHE_HOME="$scratch/cache" "$exe" call page_words \
    "{\"path\":\"$scratch/scan.pdf\",\"page\":0}" > "$scratch/words.json" 2> "$scratch/ocr.log" ||
    { grep -v "^ *[0-9]*:" "$scratch/ocr.log"; echo "the packaged recogniser failed"; exit 1; }
  grep -q "\"t\":" "$scratch/words.json" || { echo "no words read: $(cat "$scratch/words.json")"; exit 1; }
  grep -qF "calling init: $scratch/root/usr/bin/../lib/quillmarch/libquillmarch-ocr.so" "$scratch/ocr.log" ||
    { echo "the recogniser was not the packaged one"; exit 1; }

  # The window module loads beside the stripped program: its options show.
  "$exe" --help > "$scratch/help.txt" || { echo "the window module did not load"; exit 1; }
  grep -q -- "--automation" "$scratch/help.txt" || { echo "unexpected help: $(cat "$scratch/help.txt")"; exit 1; }
'
echo "package $(basename "$deb") holds $(wc -l < "$scratch/files") entries and runs unpacked"
