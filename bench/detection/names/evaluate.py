#!/usr/bin/env python3
"""Recall and precision of the scan's "name" kind on the labelled lines of
this folder. Each *.txt file is one document: its lines are written into a
PDF of their own (names marked [[like this]] are written without the
marks), the PDF is scanned through `quillmarch call scan`, and every hit is
matched against the marked names of the line it stands on.

Usage: evaluate.py BUILD_DIR [WORK_DIR] [--set check]   (prints a table;
--misses lists the names missed and the hits that are not names; --set
check scores the lines of check/ instead, written after the tuning)"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from pdf_lines import write_pdf  # noqa: E402

MARK = re.compile(r"\[\[(.+?)\]\]")
PAGE_HEIGHT = 792
TOP = 750
LINE = 14
LINES_PER_PAGE = 50
THRESHOLDS = (0.5, 0.75)


def read_lines(path):
    """The document's lines as (text, [names]), comments left out."""
    lines = []
    with open(path, encoding="utf-8") as f:
        for raw in f:
            raw = raw.rstrip("\n")
            if raw.startswith("#") or not raw.strip():
                continue
            names = MARK.findall(raw)
            lines.append((MARK.sub(r"\1", raw), names))
    return lines


def write_document(path, lines):
    pages = [[text for text, _ in lines[i:i + LINES_PER_PAGE]]
             for i in range(0, len(lines), LINES_PER_PAGE)]
    write_pdf(path, pages, size=9, leading=LINE, width=612, height=PAGE_HEIGHT, left=40, top=TOP,
              encoding="cp1252")


def line_of(hit):
    rect = hit["rects"][0]
    centre = PAGE_HEIGHT - (rect["y"] + rect["h"] / 2) * PAGE_HEIGHT
    return hit["page"] * LINES_PER_PAGE + round((TOP + 3 - centre) / LINE)


def scan(quillmarch, pdf):
    args = json.dumps({"path": pdf, "kinds": ["name"], "terms": []})
    done = subprocess.run([quillmarch, "call", "scan", args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"scan of {pdf} failed: {done.stderr.strip()}")
    return json.loads(done.stdout)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    show_misses = "--misses" in sys.argv
    options = [a for a in sys.argv[2:] if not a.startswith("--")]
    if "--set" in sys.argv:
        options.remove(sys.argv[sys.argv.index("--set") + 1])
    work = options[0] if options else tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    quillmarch = os.path.join(build, "quillmarch")
    here = os.path.dirname(os.path.abspath(__file__))
    if "--set" in sys.argv:
        here = os.path.join(here, sys.argv[sys.argv.index("--set") + 1])
    totals = {t: [0, 0, 0] for t in THRESHOLDS}  # found right, reported, labelled
    rows = []
    for name in sorted(f for f in os.listdir(here) if f.endswith(".txt")):
        lines = read_lines(os.path.join(here, name))
        pdf = os.path.join(work, name[:-4] + ".pdf")
        write_document(pdf, lines)
        hits = scan(quillmarch, pdf)
        labelled = sum(len(names) for _, names in lines)
        row = [name[:-4], len(lines), labelled]
        for threshold in THRESHOLDS:
            wanted = [list(names) for _, names in lines]
            right = reported = 0
            wrong = []
            for hit in hits:
                if hit["conf"] < threshold:
                    continue
                reported += 1
                index = line_of(hit)
                names = wanted[index] if 0 <= index < len(wanted) else []
                if hit["text"] in names:
                    names.remove(hit["text"])
                    right += 1
                else:
                    wrong.append(f"{hit['text']!r} ({hit['conf']:.2f}) in: {lines[index][0] if 0 <= index < len(lines) else '?'}")
            totals[threshold][0] += right
            totals[threshold][1] += reported
            totals[threshold][2] += labelled
            row += [right, reported]
            if show_misses and threshold == 0.75:
                for (text, _), names in zip(lines, wanted):
                    for missed in names:
                        print(f"  {name}: missed {missed!r} in: {text}")
                for line in wrong:
                    print(f"  {name}: not a name {line}")
        rows.append(row)

    def ratio(a, b):
        return f"{a / b:.3f}" if b else "-"

    print("| document | lines | names | " + " | ".join(
        f"recall ≥{t} | precision ≥{t}" for t in THRESHOLDS) + " |")
    print("|---|---|---|" + "---|---|" * len(THRESHOLDS))
    for row in rows:
        cells = []
        for i, _ in enumerate(THRESHOLDS):
            right, reported = row[3 + 2 * i], row[4 + 2 * i]
            cells += [ratio(right, row[2]), ratio(right, reported)]
        print(f"| {row[0]} | {row[1]} | {row[2]} | " + " | ".join(cells) + " |")
    cells = []
    for t in THRESHOLDS:
        right, reported, labelled = totals[t]
        cells += [ratio(right, labelled), ratio(right, reported)]
    print(f"| all | {sum(r[1] for r in rows)} | {sum(r[2] for r in rows)} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
