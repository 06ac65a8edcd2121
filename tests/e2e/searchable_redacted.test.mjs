// The switch that keeps searchable text on redacted pages reaches the
// production: on, the produced page still gives the words clear of its
// boxes; off, the redacted page gives none of them. Neither gives the
// redacted text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const SWITCH = 'Keep searchable text on redacted pages';

for (const keep of [true, false]) {
  test(`a production with searchable text on redacted pages ${keep ? 'kept' : 'switched off'}`, async () => {
    const home = freshHome();
    const app = await App.start({ home });
    const text = (css) => app.execute(`return document.querySelector(arguments[0])?.innerText ?? ''`, [css]);
    try {
      await app.execute(
        `[...document.querySelectorAll('.welcome button')].find((b) => b.textContent.includes('Try it on a sample')).click(); return null;`,
      );
      await waitFor(() => app.execute(`return !!document.querySelector('.summary')`), { what: 'the scan', timeout: 30000 });

      await app.click('[role="tab"]:nth-child(2)');
      const switchState = () =>
        app.execute(
          `return [...document.querySelectorAll('.side label.toggle')].find((l) => l.textContent.trim() === arguments[0]).querySelector('input').checked`,
          [SWITCH],
        );
      assert.equal(await switchState(), true, 'on by default');
      if (!keep) {
        await app.execute(
          `[...document.querySelectorAll('.side label.toggle')].find((l) => l.textContent.trim() === arguments[0]).querySelector('input').click(); return null;`,
          [SWITCH],
        );
        assert.equal(await switchState(), false);
      }

      await app.click('button[title="Produce (Ctrl Enter)"]');
      await app.click('[role="dialog"] button.primary');
      await waitFor(async () => (await text('[role="dialog"]')).includes('Production ready'), {
        what: 'the production',
        timeout: 30000,
      });
      const root = join(home.documents, 'Quillmarch');
      const [folder] = readdirSync(root).filter((n) => n.startsWith('Production '));
      const [pdf] = readdirSync(join(root, folder)).filter((n) => n.endsWith('.pdf'));
      const firstPage = execFileSync('pdftotext', ['-f', '1', '-l', '1', join(root, folder, pdf), '-'], {
        encoding: 'utf8',
      });
      assert.ok(!firstPage.includes('123-45-6789'), firstPage);
      assert.equal(firstPage.includes('Counsel notes'), keep, firstPage);
    } finally {
      await app.close();
    }
  });
}
