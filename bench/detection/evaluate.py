#!/usr/bin/env python3
"""Measures the detectors against the labelled lines of lines.tsv.

Each record becomes one page of a PDF (its "\\n" breaks become separate text
lines), the page is scanned with every kind through `quillmarch call scan`,
and each hit is matched against the labels of its page:

- A hit is true when its text, found in the page's text, overlaps a labelled
  span whose kind the hit's kind stands for (a "date" hit over a date of
  birth is true too; ITINs are reported as "ssn", IBANs as "account").
- A label is found when a hit of its own detector kind overlaps it, and
  found whole when such hits cover every one of its characters.

Whitespace runs are compared as one space, since the page text joins lines
with its own line breaks.

Hits that read letters as digits (misread_lines.tsv) are counted apart too,
with their mean confidence.

Usage: evaluate.py QUILLMARCH [LINES.tsv] [--show]
  --show prints every missed label and every false hit."""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_lines import write_pdf  # noqa: E402

KINDS = ["ssn", "email", "phone", "card", "account", "ein", "dob", "date", "address", "ip",
         "id_number"]
# The detector kind that finds each label kind.
FINDER = {"itin": "ssn", "iban": "account"}
# Label kinds a hit of a kind may land on and still be right.
ALSO_RIGHT = {"date": {"dob"}, "dob": {"date"}, "ssn": {"itin"}, "account": {"iban"}}


def read_records(path):
    records = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            text = fields[0].replace("\\n", "\n")
            labels = []
            for field in fields[1:]:
                m = re.fullmatch(r'(\w+):"(.*)"', field)
                if not m:
                    sys.exit(f"bad label {field!r} in: {line}")
                labels.append((m.group(1), m.group(2).replace("\\n", "\n")))
            records.append((text, labels))
    return records


def squeeze(text):
    return re.sub(r"\s+", " ", text).strip()


def spans_of(needle, haystack):
    spans, at = [], haystack.find(needle)
    while needle and at >= 0:
        spans.append((at, at + len(needle)))
        at = haystack.find(needle, at + 1)
    return spans


def overlaps(a, b):
    return a[0] < b[1] and b[0] < a[1]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    show = "--show" in sys.argv
    program = args[0]
    table = args[1] if len(args) > 1 else os.path.join(os.path.dirname(__file__), "lines.tsv")
    records = read_records(table)
    with tempfile.TemporaryDirectory() as folder:
        pdf = os.path.join(folder, "lines.pdf")
        # Windows-1252 holds Latin-1's letters and the dashes of typed text.
        write_pdf(pdf, [text.split("\n") for text, _ in records], encoding="cp1252")
        answer = subprocess.run([program, "call", "scan", json.dumps({"path": pdf, "kinds": KINDS, "terms": []})],
                                capture_output=True, text=True, check=True)
    hits = json.loads(answer.stdout)

    labels = {}   # label kind -> [total, found, whole]
    results = {}  # hit kind -> [hits, true]
    misread = [0, 0, 0.0]  # hits read with letters as digits: count, true, confidence sum
    found_by = [[[] for _ in labels_] for _, labels_ in records]  # covered positions
    hits_by_page = [[] for _ in records]
    for hit in hits:
        hits_by_page[hit["page"]].append(hit)

    for page, (text, page_labels) in enumerate(records):
        line = squeeze(text)
        label_spans = []
        for kind, value in page_labels:
            where = spans_of(squeeze(value), line)
            if not where:
                sys.exit(f"label {value!r} is not in: {text!r}")
            label_spans.append((kind, where[0]))
        for hit in hits_by_page[page]:
            kind = hit["kind"]
            counts = results.setdefault(kind, [0, 0])
            counts[0] += 1
            right = {kind} | ALSO_RIGHT.get(kind, set())
            true = False
            for where in spans_of(squeeze(hit["text"]), line):
                for i, (label_kind, span) in enumerate(label_spans):
                    if overlaps(where, span) and label_kind in right:
                        true = True
                        if FINDER.get(label_kind, label_kind) == kind:
                            found_by[page][i].append(where)
            if "read_as" in hit:
                misread = [misread[0] + 1, misread[1] + int(true), misread[2] + hit["conf"]]
            if true:
                counts[1] += 1
            elif show:
                print(f"false {kind}: {hit['text']!r} in {line!r}")
        for i, (label_kind, span) in enumerate(label_spans):
            counts = labels.setdefault(label_kind, [0, 0, 0])
            counts[0] += 1
            covering = found_by[page][i]
            if covering:
                counts[1] += 1
                covered = set()
                for start, end in covering:
                    covered.update(range(start, end))
                if covered >= set(range(*span)):
                    counts[2] += 1
            if show and not covering:
                print(f"missed {label_kind}: {squeeze(page_labels[i][1])!r} in {line!r}")
            elif show and not set().union(*[range(s, e) for s, e in covering]) >= set(
                    range(*span)):
                print(f"part {label_kind}: {squeeze(page_labels[i][1])!r} in {line!r}")

    print(f"{'label kind':<11} {'labels':>6} {'found':>6} {'whole':>6} {'recall':>7}")
    total = [0, 0, 0]
    for kind in sorted(labels):
        n, found, whole = labels[kind]
        total = [total[0] + n, total[1] + found, total[2] + whole]
        print(f"{kind:<11} {n:>6} {found:>6} {whole:>6} {found / n:>7.2f}")
    print(f"{'all':<11} {total[0]:>6} {total[1]:>6} {total[2]:>6} {total[1] / total[0]:>7.2f}")
    print()
    print(f"{'hit kind':<11} {'hits':>6} {'true':>6} {'precision':>9}")
    hit_total = [0, 0]
    for kind in KINDS:
        if kind not in results:
            continue
        n, true = results[kind]
        hit_total = [hit_total[0] + n, hit_total[1] + true]
        print(f"{kind:<11} {n:>6} {true:>6} {true / n:>9.2f}")
    if hit_total[0]:
        print(f"{'all':<11} {hit_total[0]:>6} {hit_total[1]:>6} "
              f"{hit_total[1] / hit_total[0]:>9.2f}")
    if misread[0]:
        print(f"\nread with letters as digits: {misread[0]} hits, {misread[1]} true, "
              f"mean confidence {misread[2] / misread[0]:.2f}")


main()
