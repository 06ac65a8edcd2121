#!/usr/bin/env python3
"""Writes a PDF of dense letter pages of 11-point Helvetica text: 44 lines
of about 13 words each, with an SSN and an e-mail address on every page.
Usage: text_pages.py OUT.pdf PAGES"""
import os
import sys

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_lines import write_pdf  # noqa: E402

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
    write_pdf(out, [page_lines(page) for page in range(pages)], size=11, leading=15.5, width=612,
              height=792, left=60, top=740)


main()
