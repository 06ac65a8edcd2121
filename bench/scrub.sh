#!/usr/bin/env bash
# The hidden-data scrub of one produced 200-page text document (one page in
# ten redacted, Bates and legend stamped, 200 dpi), beside the production
# that made it and the check that verifies it; the per_page column is the
# time per page.
# Usage: bench/scrub.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" scrub_bench scrub

"$build/scrub_bench" "$work"
