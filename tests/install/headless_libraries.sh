#!/usr/bin/env bash
# The headless front end and the engine processes never load the window's
# libraries (GTK, GDK, WebKit and what only they bring); the window does.
# Read from the dynamic loader's own account of every library it starts.
# Usage: headless_libraries.sh QUILLMARCH_EXE
set -euo pipefail
exe=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" TMPDIR="$scratch"
window_libraries='/lib(gtk-3|gdk-3|webkit2gtk-4\.1|javascriptcoregtk-4\.1|soup-3\.0)\.so'

# The libraries one run started, one path a line (the program's own
# processes, engines included, all write to the same log). An engine gets
# /dev/null as its connection: it binds the PDF engine, sends its handshake
# there and ends at the end of input.
libraries_of() {
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/ld" "$exe" "$@" > /dev/null 2>&1 3<> /dev/null || true
  cat "$scratch"/ld.* | sed -n 's/^ *[0-9]*:[[:space:]]*calling init: //p' | sort -u
  rm -f "$scratch"/ld.*
}

headless() {
  local libraries
  libraries=$(libraries_of "$@")
  [ -n "$libraries" ] || { echo "no account of the libraries of: quillmarch $*"; exit 1; }
  if grep -E "$window_libraries" <<< "$libraries"; then
    echo "quillmarch $* loaded the window's libraries above"
    exit 1
  fi
  echo "quillmarch $*: $(wc -l <<< "$libraries") libraries, none of the window's"
}

cp "$(dirname "$0")/../../resources/example.pdf" "$scratch/example.pdf"
headless call doc_info "{\"path\":\"$scratch/example.pdf\"}"
headless call no_such_command
headless engine
headless --version

# The same account for the window's start shows them, so the check can see them.
libraries=$(libraries_of --help)
grep -qE '/libgtk-3\.so' <<< "$libraries" && grep -qE '/libwebkit2gtk-4\.1\.so' <<< "$libraries" ||
  { echo "the window's start did not show GTK and WebKit:"; echo "$libraries"; exit 1; }
echo "the window: $(wc -l <<< "$libraries") libraries, GTK and WebKit among them"
