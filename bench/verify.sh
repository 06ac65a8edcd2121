#!/usr/bin/env bash
# The check every production makes of its own files, on one produced
# 200-page text document (one page in ten redacted, stamped, 200 dpi),
# beside the production that includes it and the check of the same
# document produced without redactions; the per_page column is the time
# per page.
# Usage: bench/verify.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" verify_bench verify

"$build/verify_bench" "$work"
