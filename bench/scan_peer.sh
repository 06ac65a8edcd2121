#!/usr/bin/env bash
# The peer for bench/scan.sh: the document's text through pdftotext, then
# grep -P with each of the nine detector expressions and the five terms.
# grep works line by line, so unlike the scan it cannot match across lines.
set -euo pipefail
text=$(mktemp)
trap 'rm -f "$text"' EXIT
pdftotext "$1" "$text"
patterns=(
  '\b\d{3}[- ]\d{2}[- ]\d{4}\b'
  '(?i)\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b'
  '(?:\+?1[\s.-]?)?(?:\(\d{3}\)|\b\d{3})[\s.-]?\d{3}[\s.-]\d{4}\b'
  '\b(?:\d[ -]?){12,18}\d\b'
  '(?i)\b(?:acct|account|routing|iban)\.?\s*(?:no\.?|number|#)?\s*[:#]?\s*(?-i)([A-Z0-9][A-Z0-9 -]{3,30}\d)'
  '\b\d{2}-\d{7}\b'
  '(?i)\b(?:dob|d\.o\.b\.|date of birth|born)\s*[:\-]?\s*([0-9]{1,2}[/.-][0-9]{1,2}[/.-][0-9]{2,4}|[a-z]+ \d{1,2},? \d{4})'
  '\b(?:0?[1-9]|1[0-2])[/-](?:0?[1-9]|[12]\d|3[01])[/-](?:19|20)\d{2}\b'
  '\b\d{1,6}\s+(?:[A-Z][A-Za-z]+\.?\s+){1,4}(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Court|Ct|Way|Place|Pl|Terrace|Circle|Highway|Hwy)\b\.?(?:,?\s+(?:Apt|Suite|Ste|Unit|#)\.?\s*\w+)?'
  '(?i)settlement' '(?i)exhibit' '(?i)payroll\s+record' '(?i)Counsel' '(?i)filing fee'
)
for pattern in "${patterns[@]}"; do
  grep -oP "$pattern" "$text" || true
done | wc -l
