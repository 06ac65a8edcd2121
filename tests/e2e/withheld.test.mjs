// Withholding from the window: a document withheld with a reason code in
// the file list, another attached to it as its attachment, and the
// production's slip sheet, privilege log and summary.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';
import { linesPdf } from './pdf_files.mjs';

describe('withholding a document', () => {
  let app;
  let home;
  before(async () => {
    home = freshHome();
    const files = [
      ['email.pdf', ['Privileged advice from counsel', 'Second line of the email']],
      ['attachment.pdf', ['Attached spreadsheet notes']],
    ].map(([name, lines]) => {
      const file = join(home.tmp, name);
      writeFileSync(file, linesPdf(lines), 'latin1');
      return file;
    });
    app = await App.start({ home, args: files });
    await waitFor(() => app.execute(`return document.querySelectorAll('.files li').length === 2`), {
      what: 'both documents',
    });
  });
  after(async () => {
    await app?.close();
  });

  const dialogText = () => app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);
  const rowText = (index) =>
    app.execute(`return document.querySelectorAll('.files li')[arguments[0]].innerText`, [index]);
  const choose = (index) => app.click(`.files li:nth-child(${index + 1}) .row`);

  test('the attachment follows its parent, which is withheld with a reason', async () => {
    await choose(1);
    await waitFor(() => app.execute(`return !!document.querySelector('.files li.current .attach input')`), {
      what: 'the attachment switch',
    });
    await app.click('.files li.current .attach input');
    await waitFor(async () => (await rowText(1)).includes('Attachment of email.pdf'), { what: 'the family' });

    await choose(0);
    await waitFor(() => app.execute(`return !!document.querySelector('.files li.current .decisions button')`), {
      what: 'the withhold button',
    });
    await app.click('.files li.current .decisions button');
    await app.execute(
      `const select = document.querySelector('select[aria-label="Reason code"]');
       select.value = 'AC';
       select.dispatchEvent(new Event('change', { bubbles: true }));
       const input = document.querySelector('input[aria-label="Withholding description"]');
       input.value = 'Advice of counsel';
       input.dispatchEvent(new Event('input', { bubbles: true }));
       return null;`,
    );
    await app.execute(
      `[...document.querySelectorAll('.withholding button')].find((b) => b.textContent.trim() === 'Withhold document').click(); return null;`,
    );
    // Its attachment is not withheld unless the user says so.
    const question = await waitFor(
      () => app.execute(`return document.querySelector('[aria-label="Withhold attachments"]')?.innerText ?? ''`),
      { what: 'the question about attachments' },
    );
    assert.match(question, /Withhold its 1 attachment too\?/);
    await app.execute(
      `[...document.querySelectorAll('.withholding button')].find((b) => b.textContent.trim() === 'Only this document').click(); return null;`,
    );
    await waitFor(async () => (await rowText(0)).includes('Withheld · AC'), { what: 'the withheld row' });
    assert.doesNotMatch(await rowText(1), /Withheld/);
    // The viewer says what stands in the page's place.
    await waitFor(
      () => app.execute(`return document.querySelector('figure.page[data-page="0"] .withheld-banner')?.textContent`),
      { what: 'the banner on the withheld page' },
    ).then((banner) => assert.equal(banner, 'Document withheld · AC'));
  });

  test('a box on the attachment is given a privilege code from the reason sets', async () => {
    await choose(1);
    await waitFor(() => app.execute(`return !!document.querySelector('figure.page[data-page="0"] img')`), {
      what: "the attachment's page",
    });
    await app.drag('figure.page[data-page="0"] .surface', [60, 120], [400, 160]);
    const groups = await waitFor(
      () =>
        app.execute(
          `const select = document.querySelector('.editor select[aria-label="Reason"]');
           return select && [...select.querySelectorAll('optgroup')].map((g) => g.label);`,
        ),
      { what: 'the reason sets' },
    );
    assert.deepEqual(groups, ['Privacy', 'Privilege', 'FOIA exemptions']);
    const chosen = await app.execute(
      `const select = document.querySelector('.editor select[aria-label="Reason"]');
       select.value = 'WP';
       select.dispatchEvent(new Event('change', { bubbles: true }));
       return select.value;`,
    );
    assert.equal(chosen, 'WP');
  });

  test('the production has the slip sheet, the numbers without a gap and the privilege log', async () => {
    await app.click('button[title="Produce (Ctrl Enter)"]');
    const confirm = await dialogText();
    assert.match(confirm, /DOC000001 – DOC000002/);
    assert.match(confirm, /Pages\s*2/);
    assert.match(confirm, /Withheld\s*1 file/);
    await app.click('[role="dialog"] button.primary');
    const done = await waitFor(async () => {
      const text = await dialogText();
      return text.includes('Production ready') && text;
    }, { what: 'the production', timeout: 30000 });
    assert.match(done, /Privilege log\.csv/);
    assert.match(done, /Document withheld \(AC\), 1 page/);
    assert.match(done, /1 withheld \(1 page not produced\) · 1 slip sheet/);
    assert.match(done, /AC: 1 document withheld \(1 page\)/);

    const root = join(home.documents, 'Quillmarch');
    const [folder] = readdirSync(root).filter((name) => name.startsWith('Production '));
    const produced = join(root, folder);
    assert.deepEqual(
      readdirSync(produced).filter((n) => n.endsWith('.pdf')).sort(),
      ['DOC000001.pdf', 'DOC000002.pdf'],
    );
    const slip = execFileSync('pdftotext', [join(produced, 'DOC000001.pdf'), '-'], { encoding: 'utf8' });
    assert.match(slip, /Document withheld/);
    assert.match(slip, /Reason: AC - Attorney-Client Privilege/);
    assert.match(slip, /Advice of counsel/);
    assert.doesNotMatch(slip, /Privileged advice/);
    // The attachment's one page is redacted, so a picture with its box and code burned in.
    assert.equal(execFileSync('qpdf', ['--show-npages', join(produced, 'DOC000002.pdf')], { encoding: 'utf8' }).trim(), '1');
    const log = readFileSync(join(produced, 'Privilege log.csv'), 'utf8').split('\n');
    assert.equal(log[1], '1,DOC000001,DOC000001,,,,,AC,Advice of counsel,Withheld');
    assert.equal(log[2], '2,DOC000002,DOC000002,,,,,WP,Attorney Work Product,Redacted');
    const redactions = readFileSync(join(produced, 'Redaction log.csv'), 'utf8').split('\n');
    assert.equal(redactions[1], 'DOC000002,attachment.pdf,1,WP,Attorney Work Product,,');
    await app.click('[role="dialog"] footer button.primary'); // Done
  });

  test('a code of the user\'s own, added in Settings, is kept and offered on every box', async () => {
    await app.click('button[aria-label="Settings"]');
    await app.execute(
      `const set = (label, value) => {
         const input = document.querySelector('[role="dialog"] input[aria-label="' + label + '"]');
         input.value = value;
         input.dispatchEvent(new Event('input', { bubbles: true }));
       };
       set('New reason code', 'BM');
       set('New reason description', 'Board minutes');
       [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === 'Add code').click();
       return null;`,
    );
    await waitFor(
      () => app.execute(`return document.querySelector('[aria-label="Your reason codes"]')?.innerText ?? ''`),
      { what: 'the code in the list' },
    ).then((listed) => assert.match(listed, /BM\s*Board minutes/));
    const state = JSON.parse(readFileSync(join(home.config, 'Quillmarch', 'state.json'), 'utf8'));
    assert.deepEqual(state.reason_codes, [{ code: 'BM', description: 'Board minutes', privilege: false }]);
    await app.click('[role="dialog"] button[aria-label="Close"]');

    await app.drag('figure.page[data-page="0"] .surface', [60, 200], [300, 230]);
    const own = await waitFor(
      () =>
        app.execute(
          `const group = document.querySelector('.editor select[aria-label="Reason"] optgroup[label="Your codes"]');
           return group && [...group.querySelectorAll('option')].map((o) => o.value);`,
        ),
      { what: 'the own codes in the box editor' },
    );
    assert.deepEqual(own, ['BM']);
  });
});
