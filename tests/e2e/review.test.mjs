// The review kept across runs in the real window: marks, switches and
// numbering come back with Continue review, a changed file is flagged and
// refused by production until opened again; and what the start screen
// says about usage counts.
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from './time_limits.mjs';
import { choosePath, focusWindow, press, windowsTitled } from './desktop.mjs';
import { App, freshHome, sleep, waitFor, withWindowManager } from './harness.mjs';

const FIRST_SSN = '.group[data-kind="ssn"] ul input[type="checkbox"]';

// What the user sees of the review: the hits with their switches, every
// mark on the pages with its place and state, and the numbering.
const shown = (app) =>
  app.execute(`
    // Places as the review file keeps them, in 32-bit floats.
    const place = (percent) => parseFloat(percent).toFixed(3);
    return {
      docs: [...document.querySelectorAll('.files .name')].map((n) => n.textContent),
      hits: [...document.querySelectorAll('.hit-row')].map((r) => r.querySelector('.text').textContent + (r.querySelector('input').checked ? ' on' : ' off')),
      marks: [...document.querySelectorAll('figure.page')].map((f) =>
        [...f.querySelectorAll('.mark')].map((m) => [m.title, m.classList.contains('on'), place(m.style.left), place(m.style.top)].join(' '))),
      range: document.querySelector('.files .detail')?.innerText.trim(),
    };`);

// The marks on each page of a review record's first document, one per
// rectangle as the pages show them.
function recordedMarks(review) {
  const [document] = review.documents;
  const counts = document.pages.map(() => 0);
  for (const mark of document.marks) counts[mark.page] += mark.rects.length;
  return counts;
}

const markCounts = (state) => state.marks.map((page) => page.length);

// What `shown` answers once the pages show `marksPerPage` marks and, when
// given, the list `hits` hits: the list fills before the pages draw their
// marks, each page as it comes near the view.
async function shownOnce(app, marksPerPage, hits) {
  let state;
  await waitFor(
    async () => {
      state = await shown(app);
      const drawn = JSON.stringify(markCounts(state)) === JSON.stringify(marksPerPage);
      return drawn && (hits === undefined || state.hits.length === hits);
    },
    { what: `marks ${marksPerPage.join(', ')} on the pages${hits === undefined ? '' : ` and ${hits} hits`}` },
  );
  return state;
}

const clickText = (app, css, text) =>
  app.execute(
    `const b = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
     if (!b) throw new Error('no ' + arguments[1]); b.click(); return null;`,
    [css, text],
  );

const reviewFile = (home) => join(home.config, 'Quillmarch', 'review.json');

function savedReview(home) {
  if (!existsSync(reviewFile(home))) return null;
  return JSON.parse(readFileSync(reviewFile(home), 'utf8')).review;
}

async function continueReview(app) {
  await waitFor(() => app.execute(`return !!document.querySelector('.continue')`), { what: 'the review on offer' });
  const summary = await app.text('.continue .summary');
  await clickText(app, '.continue button', 'Continue review');
  await waitFor(() => app.execute(`return document.querySelectorAll('figure.page .mark').length > 0`), {
    what: 'the marks back on the pages',
  });
  return summary;
}

describe('a review kept across runs', () => {
  test('comes back whole, and a file changed on disk is flagged and refused until opened again', async () => {
    const home = freshHome();
    let before;
    let sample;
    const first = await App.start({ home });
    try {
      await clickText(first, '.welcome button', 'Try it on a sample document');
      await waitFor(() => first.execute(`return !!document.querySelector('${FIRST_SSN}')`), {
        what: 'the scan of the sample',
        timeout: 30000,
      });
      sample = await first.execute(`return document.querySelector('.files .name').title`);
      await first.click(FIRST_SSN); // one hit off
      await first.drag('figure.page[data-page="0"] .surface', [40, 600], [300, 640]); // a box of our own
      await first.click('[role="tab"]:nth-child(2)');
      await first.execute(`
        const set = (label, value) => {
          const input = [...document.querySelectorAll('fieldset label')].find((l) => l.textContent.trim().startsWith(label)).querySelector('input');
          input.value = value;
          input.dispatchEvent(new Event('input', { bubbles: true }));
        };
        set('Prefix', 'REV-'); set('Start at', '41'); set('Digits', '4');
        return null;`);
      await first.click('[role="tab"]:nth-child(1)');
      // Saved within about a second of the last change.
      await waitFor(() => savedReview(home)?.bates.prefix === 'REV-' && savedReview(home).bates.start === 41, {
        what: 'the review saved',
      });
      before = await shownOnce(first, recordedMarks(savedReview(home)));
      assert.equal(before.range, 'REV-0041 – REV-0042');
      assert.ok(before.hits.some((h) => h.endsWith(' off')), JSON.stringify(before.hits));
      assert.ok(before.marks[0].some((m) => m.startsWith('Redacted true')), JSON.stringify(before.marks));
    } finally {
      await first.close();
    }

    // Started again with the same home: the review is offered and comes back as it was.
    const second = await App.start({ home });
    try {
      // Counted from the saved review: the hit list draws only the rows in view.
      const on = savedReview(home).documents.flatMap((d) => d.marks).filter((m) => m.on).length;
      assert.match(await continueReview(second), new RegExp(`^1 file · 2 pages · ${on} redactions · saved \\d+ \\w{3} \\d\\d:\\d\\d$`));
      assert.deepEqual(await shownOnce(second, markCounts(before), before.hits.length), before);
    } finally {
      await second.close();
    }

    // The sample changes on disk: its row says so and production refuses it by name.
    appendFileSync(sample, '\n% changed after the review\n');
    const third = await App.start({ home });
    try {
      await continueReview(third);
      assert.equal(await third.text('.files .warning'), 'changed since review');
      assert.deepEqual((await shownOnce(third, markCounts(before))).marks, before.marks); // its marks are kept
      await third.click('button[title="Produce (Ctrl Enter)"]');
      const refusal = await third.text('[role="dialog"] .refused');
      assert.match(refusal, /^Quillmarch sample\.pdf changed since the review was saved\./);
      assert.equal(await third.execute(`return document.querySelector('[role="dialog"] footer button.primary').disabled`), true);
      await third.click('[role="dialog"] button[aria-label="Close"]');

      // Opened again, it is checked and may be produced.
      await clickText(third, '.files button', 'Open again');
      await waitFor(() => third.execute(`return !document.querySelector('.files .warning')`), { what: 'the warning gone' });
      await third.click('button[title="Produce (Ctrl Enter)"]');
      assert.equal(await third.execute(`return document.querySelector('[role="dialog"] .refused')`), null);
      assert.equal(await third.execute(`return document.querySelector('[role="dialog"] footer button.primary').disabled`), false);
    } finally {
      await third.close();
    }
  });
});

const chooseFromReviewMenu = async (app, item) => {
  await app.click('.review button[aria-haspopup="menu"]');
  await clickText(app, '.review [role="menuitem"]', item);
};

const headerSays = (app) => app.execute(`return document.querySelector('.review button[aria-haspopup="menu"]').title`);

function reviewIn(file) {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null; // not there yet
  }
}

describe('a review saved as a file the user names', () => {
  test('gets the extension, is followed by later saves, asks before replacing, and opens elsewhere as it was', () =>
    withWindowManager(async () => {
      const home = freshHome();
      const matter = join(home.root, 'Matters');
      mkdirSync(matter);
      const named = join(matter, 'Acme.quillmarch');
      let before;
      const first = await App.start({ home });
      try {
        await clickText(first, '.welcome button', 'Try it on a sample document');
        await waitFor(() => first.execute(`return !!document.querySelector('${FIRST_SSN}')`), {
          what: 'the scan of the sample',
          timeout: 30000,
        });
        await chooseFromReviewMenu(first, 'Save review as…');
        await choosePath('Save review as', join(matter, 'Acme'), { saving: true });
        await waitFor(() => reviewIn(named)?.review.documents.length === 1, { what: 'the named review written' });
        await waitFor(async () => (await headerSays(first)).endsWith(` in ${named}`), { what: 'the header naming it' });

        // A change is saved to the named file, not beside the settings.
        await first.click(FIRST_SSN);
        await waitFor(() => reviewIn(named).review.documents[0].marks.some((m) => !m.on), { what: 'the change saved' });
        // Beside the settings, only a note of where the review lives, for the next start.
        assert.deepEqual(Object.keys(reviewIn(reviewFile(home))).sort(), ['format', 'saved_as', 'version']);
        before = await shownOnce(first, recordedMarks(reviewIn(named).review));

        // The chooser saw "Acme", which does not exist; the file the review
        // would replace is Acme.quillmarch, so the question comes from us.
        const saved = reviewIn(named).saved;
        for (const [answer, replaced] of [['Escape', false], ['alt+r', true]]) {
          await chooseFromReviewMenu(first, 'Save review as…');
          await choosePath('Save review as', join(matter, 'Acme'), { saving: true });
          await focusWindow('Replace the review file?');
          press(answer);
          await waitFor(() => windowsTitled('Replace the review file?').length === 0, { what: 'the question answered' });
          if (replaced) {
            await waitFor(() => reviewIn(named).saved !== saved, { what: 'the file replaced' });
          } else {
            await sleep(1500);
            assert.equal(reviewIn(named).saved, saved, 'kept as it was');
          }
        }
      } finally {
        await first.close();
      }

      // Another user of the machine opens the file from the start screen.
      const second = await App.start({ home: freshHome() });
      try {
        await waitFor(() => second.execute(`return !!document.querySelector('.welcome .open-review')`), { what: 'the start screen' });
        await second.click('.welcome .open-review');
        await choosePath('Open review', named, { saving: false });
        assert.deepEqual(await shownOnce(second, markCounts(before), before.hits.length), before);
        assert.match(await headerSays(second), new RegExp(`in ${named.replace(/[.]/g, '\\.')}$`));
      } finally {
        await second.close();
      }
    }));
});

const privacyLine = (app) =>
  waitFor(
    async () => {
      const line = await app.execute(`return document.querySelector('.welcome .privacy')?.innerText.trim() ?? ''`);
      // Filled once the settings have answered.
      return app.execute(`return document.querySelector('.app').dataset.version !== ''`).then((ready) => ready && line);
    },
    { what: 'the usage-count line' },
  );

const links = (app) => app.execute(`return [...document.querySelectorAll('.welcome .privacy button')].map((b) => b.textContent.trim())`);

describe('usage counts on the start screen', () => {
  test('with no identifier configured, they are said not to be collected, with nothing to turn off', async () => {
    const app = await App.start();
    try {
      assert.equal(await privacyLine(app), 'Usage counts are not collected by this build.');
      assert.deepEqual(await links(app), []);
      await app.click('button[aria-label="Settings"]');
      const toggle = await app.execute(
        `const t = [...document.querySelectorAll('[role="dialog"] label.toggle')].find((l) => l.textContent.includes('usage counts')).querySelector('[role="switch"]');
         return [t.disabled, t.checked]`,
      );
      assert.deepEqual(toggle, [true, false]);
      assert.match(await app.text('[role="dialog"]'), /Usage counts are not collected by this build\./);
      assert.doesNotMatch(await app.text('[role="dialog"]'), /Google Analytics/);
    } finally {
      await app.close();
    }
  });

  test('with one configured, the line says where they go and offers to turn them off', async () => {
    // An endpoint nothing listens at: nothing leaves the machine.
    const env = { QUILLMARCH_GA_MEASUREMENT_ID: 'G-TEST', QUILLMARCH_TELEMETRY_ENDPOINT: 'http://127.0.0.1:9/collect' };
    const app = await App.start({ env });
    try {
      assert.match(await privacyLine(app), /via Google Analytics/);
      assert.deepEqual(await links(app), ['Turn off']);
    } finally {
      await app.close();
    }
  });
});
