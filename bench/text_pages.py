#!/usr/bin/env python3
"""Writes a PDF of dense letter pages of 11-point Helvetica text: 44 lines
of about 13 words each, with an SSN and an e-mail address on every page.
Usage: text_pages.py OUT.pdf PAGES"""
import sys

WORDS = ("the board approved budget for coming year without changes payments were received "
         "on time although two invoices remain open please return signed agreement to our "
         "office before deadline copies of exhibits are enclosed for your review and comment "
         "witness described meeting documents phone calls counsel agreed extend discovery").split()


def page_lines(page):
    lines = []
    for line in range(44):
        start = (page * 7 + line * 13) % len(WORDS)
        words = [WORDS[(start + i) % len(WORDS)] for i in range(13)]
        lines.append(" ".join(words).capitalize() + ".")
    lines[3] = f"Employee SSN 123-45-{6789 + page:04d} was recorded on the intake form."
    lines[9] = f"Contact: jane.doe{page}@example.com or call the front desk tomorrow."
    return lines


def main():
    out, pages = sys.argv[1], int(sys.argv[2])
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    font = 3 + 2 * pages
    for page in range(pages):
        content = "\n".join(f"BT /F1 11 Tf 60 {740 - 15.5 * i:.1f} Td ({line}) Tj ET"
                            for i, line in enumerate(page_lines(page)))
        kids.append(f"{len(objects) + 1} 0 R")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
                       f"{len(objects) + 2} 0 R /Resources << /Font << /F1 {font} 0 R >> >> >>")
        objects.append(f"<< /Length {len(content)} >>\nstream\n{content}\nendstream")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    body = "%PDF-1.7\n"
    offsets = []
    for number, text in enumerate(objects, 1):
        offsets.append(len(body))
        body += f"{number} 0 obj\n{text}\nendobj\n"
    xref = len(body)
    body += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n"
    body += "".join(f"{offset:010d} 00000 n \n" for offset in offsets)
    body += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
    with open(out, "w", encoding="latin-1") as f:
        f.write(body)


main()
