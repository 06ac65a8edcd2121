"""Writes a PDF of Helvetica text lines, one list of lines per page, with
nothing but the standard library: the benchmarks' one way of making text
documents. The text must fit `encoding` (Latin-1 unless told; cp1252 for
the quotes and dashes of written text, which the font's encoding holds)."""


def pdf_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def write_pdf(path, pages, size=9, leading=14, width=792, height=612, left=36, top=None,
              encoding="latin-1"):
    """`top` is the first baseline, points from the bottom (52 below the
    page's top unless told)."""
    top = height - 52 if top is None else top
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    font = 3 + 2 * len(pages)
    for lines in pages:
        content = "\n".join(f"BT /F1 {size} Tf {left} {top - leading * i:g} Td {pdf_string(line)} Tj ET"
                            for i, line in enumerate(lines))
        data = content.encode(encoding)
        kids.append(f"{len(objects) + 1} 0 R")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] /Contents "
                       f"{len(objects) + 2} 0 R /Resources << /Font << /F1 {font} 0 R >> >> >>")
        objects.append((f"<< /Length {len(data)} >>\nstream\n".encode(), data, b"\nendstream"))
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>"
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    body = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, obj in enumerate(objects, 1):
        offsets.append(len(body))
        body += f"{number} 0 obj\n".encode()
        body += b"".join(obj) if isinstance(obj, tuple) else obj.encode()
        body += b"\nendobj\n"
    xref = len(body)
    body += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    body += "".join(f"{offset:010d} 00000 n \n" for offset in offsets).encode()
    body += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n"
             "%%EOF\n").encode()
    with open(path, "wb") as f:
        f.write(body)
