#!/usr/bin/env bash
# scan of all nine kinds on a filled tax form: 4 pages of 240 fields each
# (text fields, combo boxes, checkboxes, a comment), then the hostile
# forms: 4,000 fields on one page, and fields in a 2,000-point font.
# Usage: bench/form_scan.sh   (after scripts/bootstrap)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh" form_scan_bench form_scan

"$build/form_scan_bench" make "$work/tax-form.pdf" 4 240
"$build/form_scan_bench" make "$work/thousands.pdf" 1 4000
"$build/form_scan_bench" make "$work/huge-font.pdf" 1 40 2000
for form in tax-form thousands huge-font; do
  echo "$form: $("$build/form_scan_bench" scan "$work/$form.pdf" 5)"
done
