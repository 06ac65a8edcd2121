#!/usr/bin/env python3
"""Measures what the court filing rules keep readable, against the labelled
lines of court_lines.tsv.

Each record becomes one page of a PDF; the page is scanned through
`quillmarch call scan` with the labels' kinds and "court_rules": true. A
label counts as found when a hit of its kind holds its value (white space
compared as one space), and as right when that hit keeps exactly the
labelled text ("" for a value the rules keep nothing of: such a hit must
carry no kept text). A kept text that differs is a fault either way: more
shows what the filing must not, less hides what it may show.

Usage: court_rules.py QUILLMARCH [court_lines.tsv] [--show]"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_lines import write_pdf  # noqa: E402


def squeeze(text):
    return re.sub(r"\s+", " ", text).strip()


def read_records(path):
    records = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            text, *fields = line.split("\t")
            labels = []
            for value_field, kept_field in zip(fields[0::2], fields[1::2]):
                value = re.fullmatch(r'(\w+):"(.*)"', value_field)
                kept = re.fullmatch(r'kept:"(.*)"', kept_field)
                if not value or not kept:
                    sys.exit(f"bad labels in: {line}")
                labels.append((value.group(1), value.group(2).replace("\\n", "\n"), kept.group(1)))
            records.append((text.replace("\\n", "\n"), labels))
    return records


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    show = "--show" in sys.argv
    program = args[0]
    table = args[1] if len(args) > 1 else os.path.join(os.path.dirname(__file__), "court_lines.tsv")
    records = read_records(table)
    kinds = sorted({kind for _, labels in records for kind, _, _ in labels})
    with tempfile.TemporaryDirectory() as folder:
        pdf = os.path.join(folder, "court.pdf")
        write_pdf(pdf, [text.split("\n") for text, _ in records])
        request = {"path": pdf, "kinds": kinds, "terms": [], "court_rules": True}
        answer = subprocess.run([program, "call", "scan", json.dumps(request)],
                                capture_output=True, text=True, check=True)
    hits = json.loads(answer.stdout)
    by_page = {}
    for hit in hits:
        by_page.setdefault(hit["page"], []).append(hit)

    counts = {}  # kind -> [labels, found, right]
    for page, (text, labels) in enumerate(records):
        for kind, value, kept in labels:
            row = counts.setdefault(kind, [0, 0, 0])
            row[0] += 1
            found = [h for h in by_page.get(page, [])
                     if h["kind"] == kind and squeeze(value) in squeeze(h["text"])]
            if not found:
                if show:
                    print(f"missed {kind}: {squeeze(value)!r}")
                continue
            row[1] += 1
            got = found[0].get("kept", "")
            if got == kept:
                row[2] += 1
            elif show:
                print(f"wrong {kind}: {squeeze(value)!r} kept {got!r}, expected {kept!r}")

    print(f"{'kind':<9} {'labels':>6} {'found':>6} {'kept right':>10} {'share':>6}")
    total = [0, 0, 0]
    for kind in kinds:
        n, found, right = counts.get(kind, [0, 0, 0])
        total = [a + b for a, b in zip(total, (n, found, right))]
        print(f"{kind:<9} {n:>6} {found:>6} {right:>10} {right / found if found else 0:>6.2f}")
    n, found, right = total
    print(f"{'all':<9} {n:>6} {found:>6} {right:>10} {right / found if found else 0:>6.2f}")


main()
