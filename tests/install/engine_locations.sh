#!/usr/bin/env bash
# Where the program finds its engine, checked on the real executable: the
# source tree's copy is hidden in a private mount namespace, so the only
# engine left is the one each case provides.
# Usage: engine_locations.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config" "$scratch/home" "$scratch/search"
cp "$source_dir/resources/libpdfium.so" "$scratch/search/"
cp "$source_dir/resources/example.pdf" "$scratch/a.pdf"

export build source_dir scratch
unshare -rm bash -euo pipefail -c '
  mount --bind /dev/null "$source_dir/resources/libpdfium.so"
  export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" TMPDIR="$scratch"

  args="{\"path\":\"$scratch/a.pdf\"}"

  # No engine anywhere: a PDF command fails with the reason. Commands that
  # need no PDF still answer, as the app process never loads the library.
  if out=$("$build/quillmarch" call doc_info "$args" 2>&1); then
    echo "read a PDF without an engine: $out"; exit 1
  fi
  case "$out" in
    "Could not load the PDF engine: "*) ;;
    *) echo "unexpected failure text: $out"; exit 1 ;;
  esac
  "$build/quillmarch" call settings > /dev/null || { echo "settings need no engine"; exit 1; }

  # The window reports the missing engine as it starts, and ends.
  timeout 10 xvfb-run -a "$build/quillmarch" > "$scratch/window.log" 2>&1 &
  for _ in $(seq 100); do
    grep -q "error while running Quillmarch" "$scratch/window.log" && break
    sleep 0.1
  done
  grep -q "error while running Quillmarch: Could not load the PDF engine" "$scratch/window.log" ||
    { echo "window start did not report the missing engine:"; cat "$scratch/window.log"; exit 1; }
  kill $! 2>/dev/null || true
  wait || true

  # Only on the library search path: it starts.
  out=$(LD_LIBRARY_PATH="$scratch/search" "$build/quillmarch" call doc_info "$args")
  case "$out" in
    *"\"pages\":"*) ;;
    *) echo "no start from the library search path: $out"; exit 1 ;;
  esac
  echo "engine locations behave"
'
