#!/usr/bin/env python3
"""Writes a long document of ordinary thesis-like prose without personal
data: sentences with section and figure numbers, years, citations, page
ranges, measurements, statistics and version numbers, the numbers that
detectors must not mistake for personal data.
Usage: prose.py OUT.pdf [PAGES]   (117 pages unless told)"""
import os
import random
import sys

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_lines import write_pdf  # noqa: E402

SUBJECTS = ["The committee", "This chapter", "The second experiment", "Earlier work", "The model",
            "Our survey of the literature", "The court", "The sample", "The analysis in Section 4",
            "The proposed method", "Each participant group", "The archive", "The framers",
            "The following argument", "The control condition", "Table 3", "Figure 2.7"]
VERBS = ["shows", "suggests", "confirms", "questions", "extends", "summarises", "contradicts",
         "reproduces", "examines", "measures", "describes", "qualifies", "anticipates"]
OBJECTS = ["the effect of the treatment on response times", "a steady decline after 1987",
           "the limits of the earlier approach", "how the states ratified the amendment",
           "the relation between cost and accuracy", "the role of the legislature",
           "an increase of 12.5 percent over the baseline", "the results of Smith et al. (2014)",
           "a correlation of r = 0.62 (p < 0.01)", "the findings reported on pages 233-245",
           "the behaviour of version 2.3.1 of the software", "the period from 1990 to 2005",
           "the data in Tables 4.1 to 4.6", "the rules of Article I, Section 8",
           "a mean of 41.7 with a standard deviation of 3.9", "n = 1,024 responses",
           "the second edition (Oxford, 1999, ch. 7)", "the estimates of equation (3.14)",
           "a sample of 250 households in 14 counties", "the argument of Part II",
           "the 95% confidence interval of 0.31 to 0.47", "doi:10.1016/j.cell.2014.05.010",
           "the 3 main objections raised in chapter 5", "a budget of $4.2 million for 2021-2022"]
TAILS = ["", " in most cases", " with some reservations", " as expected", " at every level tested",
         " for the reasons given above", " although the evidence is mixed", " in 17 of 20 trials"]


def sentence(rng):
    return f"{rng.choice(SUBJECTS)} {rng.choice(VERBS)} {rng.choice(OBJECTS)}{rng.choice(TAILS)}."


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 117
    rng = random.Random(117)
    document = []
    for page in range(pages):
        lines = [f"Chapter {page // 12 + 1}, section {page % 12 + 1}"]
        while len(lines) < 40:
            line = ""
            while len(line) < 110:
                line += sentence(rng) + " "
            lines.append(line.strip())
        lines.append(str(page + 1))
        document.append(lines)
    write_pdf(out, document, size=8, leading=13)


main()
