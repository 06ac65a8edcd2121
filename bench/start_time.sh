#!/usr/bin/env bash
# How fast the headless front end starts: `quillmarch call` on an unknown
# command (start, bind the engine, load the state, answer the error) beside
# `pdfinfo` on a one-page PDF, and how many libraries each start loads.
# Usage: bench/start_time.sh               (after scripts/bootstrap)
#        QUILLMARCH_BUILD=build bench/start_time.sh   to time an existing build
set -euo pipefail
if [ -n "${QUILLMARCH_BUILD:-}" ]; then
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=$(realpath "$QUILLMARCH_BUILD")
  work="$root/bench/out/start_time"
  rm -rf "$work" && mkdir -p "$work"
else
  source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" quillmarch start_time
fi
export XDG_CONFIG_HOME="$work/config" TMPDIR="$work"
exe="$build/quillmarch"
one="$work/one-page.pdf"
qpdf --empty --pages "$root/resources/example.pdf" 1 -- "$one"

libraries() {
  LD_DEBUG=libs "$exe" "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true
}
echo "libraries started by quillmarch call no_such_command: $(libraries call no_such_command)"
echo "libraries started by quillmarch call doc_info:         $(libraries call doc_info "{\"path\":\"$one\"}")"
echo "libraries started by the window (quillmarch --help):   $(libraries --help)"
echo "libraries started by pdfinfo:                          $(LD_DEBUG=libs pdfinfo "$one" 2>&1 >/dev/null | grep -c 'calling init:')"
echo

# The unknown command fails by design (exit 1); -i keeps hyperfine timing it,
# and would time a failing doc_info as well, so it must succeed first.
"$exe" call doc_info "{\"path\":\"$one\"}" >/dev/null
hyperfine -N -i --warmup 5 --runs 60 --export-markdown "$work/results.md" \
  -n "quillmarch call no_such_command" "$exe call no_such_command" \
  -n "quillmarch call doc_info" "$exe call doc_info '{\"path\":\"$one\"}'" \
  -n "pdfinfo" "pdfinfo $one" >/dev/null
cat "$work/results.md"
