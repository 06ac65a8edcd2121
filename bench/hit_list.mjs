// The hit list in the real window with 5,000 hits: how long "Find in this
// file" takes to show its first rows, beside the time of the same scan
// answered to the page through the command bridge, and the longest frame
// in between. Target: first rows within 1.2 x the scan, no frame over 100 ms.
// Usage: QUILLMARCH_EXE=build/quillmarch xvfb-run -a -s "-screen 0 1400x1000x24" node bench/hit_list.mjs [runs]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { App, freshHome, waitFor } from '../tests/e2e/harness.mjs';

const PAGES = 100;
const LINES = 50; // one address per line: 5,000 hits

// A plain PDF of text lines in Helvetica, written out by hand.
function textDocument(file) {
  const objects = [];
  const add = (body) => objects.push(body) && objects.length;
  const catalog = add('<< /Type /Catalog /Pages 2 0 R >>');
  add(''); // the page tree, filled in below
  const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  const kids = [];
  for (let p = 0; p < PAGES; p++) {
    let text = 'BT /F1 9 Tf 40 760 Td 12 TL\n';
    for (let l = 0; l < LINES; l++) {
      text += `(Line ${l + 1} of page ${p + 1}: write to clerk${p}x${l}@example.com about the filing.) '\n`;
    }
    text += 'ET';
    const content = add(`<< /Length ${Buffer.byteLength(text)} >>\nstream\n${text}\nendstream`);
    kids.push(
      add(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R >>`),
    );
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;
  let pdf = '%PDF-1.7\n';
  const offsets = objects.map((body, i) => {
    const at = Buffer.byteLength(pdf);
    pdf += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = Buffer.byteLength(pdf);
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) pdf += `${String(at).padStart(10, '0')} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  writeFileSync(file, pdf, 'latin1');
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const runs = Number(process.argv[2] ?? 5);
const home = freshHome();
const doc = join(home.tmp, 'five-thousand-addresses.pdf');
textDocument(doc);
const app = await App.start({ home, args: [doc] });
try {
  await waitFor(() => app.execute(`return !!document.querySelector('figure.page img')`), { what: 'the document' });
  // Only addresses, so the count is exact.
  await app.execute(`
    for (const box of document.querySelectorAll('.kinds input')) if (box.checked !== (box.parentElement.textContent.trim() === 'Email addresses')) box.click();
    return null;`);

  const bridge = [];
  const bridgeFrames = [];
  const window = [];
  const frames = [];
  for (let run = 0; run < runs; run++) {
    const answered = await app.executeAsync(
        `const [path, done] = arguments;
         let last = performance.now();
         let longest = 0;
         let watching = true;
         const frame = () => {
           const now = performance.now();
           longest = Math.max(longest, now - last);
           last = now;
           if (watching) requestAnimationFrame(frame);
         };
         requestAnimationFrame(frame);
         const started = performance.now();
         fetch('ipc://localhost/scan', { method: 'POST', body: JSON.stringify({ path, kinds: ['email'], terms: [] }) })
           .then((r) => r.json())
           .then((hits) => {
             if (hits.length !== ${PAGES * LINES}) throw new Error(hits.length + ' hits');
             const took = performance.now() - started;
             setTimeout(() => { watching = false; done({ took, longest }); }, 300);
           })
           .catch((e) => done(String(e)));`,
        [doc],
    );
    if (typeof answered === 'string') throw new Error(answered);
    bridge.push(answered.took);
    bridgeFrames.push(answered.longest);
    const before = await app.execute(`return document.querySelector('.hit-row')?.dataset.mark ?? ''`);
    const shown = await app.executeAsync(
      `const [before, done] = arguments;
       let last = performance.now();
       let longest = 0;
       let watching = true;
       const frame = () => {
         const now = performance.now();
         longest = Math.max(longest, now - last);
         last = now;
         if (watching) requestAnimationFrame(frame);
       };
       requestAnimationFrame(frame);
       const started = performance.now();
       document.querySelector('.actions button.primary').click();
       const look = () => {
         const rows = document.querySelectorAll('.group[data-kind="email"] .hit-row');
         const count = document.querySelector('.group[data-kind="email"] .pill')?.textContent;
         if (rows.length > 0 && count === '${PAGES * LINES}' && rows[0].dataset.mark !== before) {
           const firstRows = performance.now() - started;
           // A few frames more, to catch the one that paints the list.
           setTimeout(() => { watching = false; done({ firstRows, longest, rows: rows.length }); }, 300);
         } else {
           requestAnimationFrame(look);
         }
       };
       requestAnimationFrame(look);`,
      [before],
    );
    window.push(shown.firstRows);
    frames.push(shown.longest);
    console.log(
      `run ${run + 1}: scan through the bridge ${bridge.at(-1).toFixed(0)} ms (longest frame ${answered.longest.toFixed(0)} ms); first rows in the window ${shown.firstRows.toFixed(0)} ms (${shown.rows} rows built); longest frame ${shown.longest.toFixed(0)} ms`,
    );
  }
  const ratio = median(window) / median(bridge);
  console.log(
    `median: scan ${median(bridge).toFixed(0)} ms, first rows ${median(window).toFixed(0)} ms (${ratio.toFixed(2)} x), longest frame ${Math.max(...frames).toFixed(0)} ms (worst run)`,
  );
} finally {
  await app.close();
}
