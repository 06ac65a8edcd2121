#!/usr/bin/env python3
"""Writes a PDF of prose pages in the manner of a thesis: headings, long
paragraphs of 11-point Helvetica with capitalised terms, places, months,
citations of authors ("Lindqvist and Moreau (2019)") and a name now and
then, 44 lines a page.
Usage: thesis_pages.py OUT.pdf PAGES"""
import random
import sys

WORDS = ("the results of this study suggest that the proposed method improves accuracy when the "
         "training data are limited and noisy although further work is needed to confirm the "
         "effect on larger samples collected over several years in different regions with "
         "varying conditions and measurement protocols that were approved by the committee").split()
CAPITALISED = ["Bayesian", "Monte Carlo", "Chapter", "Section", "Table", "Figure", "Appendix",
               "European", "Pacific", "Atlantic", "Internet", "Python", "Linux", "January",
               "March", "Tuesday", "University", "Department", "Council", "Markov", "Fourier",
               "Gaussian", "Boston", "Chicago", "Germany", "Japan", "English", "Latin"]
AUTHORS = ["Lindqvist", "Moreau", "Okafor", "Tanaka", "Brennan", "Kowalczyk", "Haddad",
           "Ferreira", "Ashcroft", "Whitfield", "Iyer", "Castellano", "Nguyen", "Petrova"]
GIVEN = ["Ingrid", "Samuel", "Amara", "Hiroshi", "Claire", "Tomasz", "Leila", "Mateus"]


def page_lines(page, rng):
    lines = [f"Chapter {page // 12 + 1}. Results and Discussion, part {page % 12 + 1}"]
    while len(lines) < 44:
        words = [rng.choice(WORDS) for _ in range(13)]
        roll = rng.random()
        if roll < 0.35:
            words.insert(rng.randrange(13), rng.choice(CAPITALISED))
        if roll < 0.15:
            words.insert(rng.randrange(13), f"{rng.choice(AUTHORS)} ({2000 + rng.randrange(24)})")
        elif roll < 0.2:
            words.insert(rng.randrange(13), f"{rng.choice(GIVEN)} {rng.choice(AUTHORS)}")
        line = " ".join(words)
        lines.append(line[0].upper() + line[1:] + ".")
    return lines


def main():
    out, pages = sys.argv[1], int(sys.argv[2])
    rng = random.Random(117)
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    font = 3 + 2 * pages
    for page in range(pages):
        content = "\n".join(f"BT /F1 11 Tf 60 {740 - 15.5 * i:.1f} Td ({line}) Tj ET"
                            for i, line in enumerate(page_lines(page, rng)))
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


if __name__ == "__main__":
    main()
