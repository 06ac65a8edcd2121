#!/usr/bin/env bash
# The hidden-text check's cost per page on the 117-page thesis, which has
# nothing to draw, and on one-page files of each hidden construction.
# Usage: bench/hidden_text.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" hidden_text_bench hidden_text

python3 "$root/bench/thesis_pages.py" "$work/thesis.pdf" 117
"$build/hidden_text_bench" "$work/thesis.pdf"
