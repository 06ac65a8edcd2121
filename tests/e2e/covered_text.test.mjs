// A document whose earlier redaction only covered its text: the Redact tab
// finds the covered text as a group of its own, and the production that
// burns it checks its file and says so.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { startWithPdf, toggleKind, waitFor } from './harness.mjs';
import { onePagePdf } from './pdf_files.mjs';

// One letter page: "Witness: Maria Lopez", then a black box drawn over the
// name, which stays in the text layer. The name starts 57.6 points into
// the line (Helvetica 14) and is 77 points wide.
function coveredNamePdf() {
  const content = 'BT /F1 14 Tf 72 700 Td (Witness: Maria Lopez) Tj ET\n' +
    'BT /F1 14 Tf 72 650 Td (Statement taken at noon.) Tj ET\n' +
    'q 0 g 128.5 694 80 20 re f Q\n';
  return onePagePdf(content);
}

describe('covered text', () => {
  let app;
  let home;
  before(async () => {
    ({ app, home } = await startWithPdf('witness.pdf', coveredNamePdf()));
  });
  after(async () => {
    await app?.close();
  });

  const dialogText = () => app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);

  test('the scan shows the covered name as its own group, switched on', async () => {
    // The covered words are a person's name too; here only the covered
    // text is looked for, so that the production has that one redaction.
    await toggleKind(app, 'Names of people');
    await app.click('.actions button.primary');
    const head = await waitFor(
      () => app.execute(`return document.querySelector('.group[data-kind="covered"] .group-head')?.innerText ?? ''`),
      { what: 'the covered-text group' },
    );
    assert.match(head, /Covered/);
    assert.match(head, /\b1\b/);
    assert.ok(await app.execute(`return document.querySelector('.group[data-kind="covered"] .group-head input').checked`));
  });

  test('its production burns the name and verifies the file', async () => {
    await app.click('button[title="Produce (Ctrl Enter)"]');
    await app.click('[role="dialog"] button.primary');
    const done = await waitFor(async () => {
      const text = await dialogText();
      return text.includes('Production ready') && text;
    }, { what: 'the production', timeout: 30000 });
    assert.match(done, /Verified: no text under 1 redaction on 1 page/);

    const root = join(home.documents, 'Quillmarch');
    const [folder] = readdirSync(root).filter((name) => name.startsWith('Production '));
    const made = join(root, folder);
    const log = readFileSync(join(made, 'Verification log.csv'), 'utf8');
    assert.match(log, /\n[^\n]*,1,1,yes,0,0,0,[\d.]+%,0,ok\n$/);
    const [pdf] = readdirSync(made).filter((name) => name.endsWith('.pdf'));
    const text = execFileSync('pdftotext', [join(made, pdf), '-'], { encoding: 'utf8' });
    assert.doesNotMatch(text, /Maria|Lopez/);
    assert.match(text, /Witness:/);
    assert.match(text, /Statement taken at noon\./);
  });
});
