// Small PDFs for the window tests, written out object by object so that
// what a test shows is in the test itself.

// A PDF of these objects, numbered from 1 (object 1 the catalogue), with
// its cross-reference table.
export function rawPdf(objects) {
  let out = '%PDF-1.7\n';
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) out += `${String(at).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return out;
}

// One letter page drawing `content`, with Helvetica as /F1.
export function onePagePdf(content) {
  return rawPdf([
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
  ]);
}

// One letter page of 12-point lines, `step` points apart from `top` down.
export function linesPdf(lines, { top = 700, step = 24 } = {}) {
  return onePagePdf(lines.map((line, i) => `BT /F1 12 Tf 72 ${top - step * i} Td (${line}) Tj ET`).join('\n'));
}
