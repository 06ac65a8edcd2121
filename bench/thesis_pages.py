#!/usr/bin/env python3
"""Writes a PDF of prose pages in the manner of a thesis: headings, long
paragraphs of 11-point Helvetica with capitalised terms, places, months,
citations of authors ("Lindqvist and Moreau (2019)") and a name now and
then, 44 lines a page.
Usage: thesis_pages.py OUT.pdf PAGES"""
import random
import os
import sys

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_lines import write_pdf  # noqa: E402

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
    write_pdf(out, [page_lines(page, rng) for page in range(pages)], size=11, leading=15.5, width=612,
              height=792, left=60, top=740)


if __name__ == "__main__":
    main()
