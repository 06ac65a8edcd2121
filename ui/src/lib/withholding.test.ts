import { describe, expect, test } from 'vitest';
import { productionJob } from './job';
import { restoreReview, reviewOf, type LoadedReview, type ReviewRecord } from './review';
import { codesLine, summaryLine } from './summary';
import { fakeBackend, memoryStorage, rect } from './testing/fakes';
import type { ReasonCode } from './wire';
import { attach, attachmentsOf, detach, isAttachment, mendFamilies, parentOf } from './withholding';
import { Workspace } from './workspace.svelte';

const named = (...names: string[]) => names.map((name) => ({ name, family: '' }));
const families = (list: { family: string }[]) => list.map((d) => d.family);

describe('families in the file list', () => {
  test('attaching builds a family under the parent, its attachments following', () => {
    const list = named('mail', 'a', 'b', 'other');
    attach(list, 1);
    attach(list, 2);
    expect(families(list)).toEqual(['F1', 'F1', 'F1', '']);
    expect(parentOf(list, 2)?.name).toBe('mail');
    expect(attachmentsOf(list, 0).map((d) => d.name)).toEqual(['a', 'b']);
    expect(isAttachment(list, 0)).toBe(false);
    expect(isAttachment(list, 3)).toBe(false);
  });

  test('detaching a middle member leaves the ones after it a family of their own', () => {
    const list = named('mail', 'a', 'b', 'c');
    for (const at of [1, 2, 3]) attach(list, at);
    detach(list, 1);
    expect(families(list)).toEqual(['', '', 'F2', 'F2']);
    // Detaching the last attachment of a pair leaves no family of one.
    detach(list, 3);
    expect(families(list)).toEqual(['', '', '', '']);
  });

  test('a move that breaks a family keeps its first run together and frees the rest', () => {
    const docs = [
      { name: 'mail', family: 'F1' },
      { name: 'other', family: '' },
      { name: 'a', family: 'F1' },
      { name: 'b', family: 'F1' },
      { name: 'lone', family: 'F2' },
    ];
    mendFamilies(docs);
    expect(families(docs)).toEqual(['', '', 'F1', 'F1', '']);
  });

  test('the documents move and are removed without ever sending a broken family', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/mail.pdf', '/a.pdf', '/b.pdf', '/other.pdf']);
    attach(ws.documents.list, 1);
    attach(ws.documents.list, 2);
    ws.documents.move(3, 1);
    expect(productionJob(ws).docs.map((d) => d.family)).toEqual([undefined, undefined, 'F1', 'F1']);
    ws.documents.remove(2);
    expect(productionJob(ws).docs.map((d) => d.family)).toEqual([undefined, undefined, undefined]);
  });
});

describe('withholding in the job, the numbering and the review', () => {
  async function withheld() {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/mail.pdf', '/memo.pdf', '/report.pdf']);
    const [mail, memo, report] = ws.documents.list;
    memo.withhold = { code: 'AC', description: 'Advice on the lease' };
    memo.log = { author: '  Jane Roe ', recipients: '', date: '2024-01-15' };
    report.withheldPages = [{ page: 1, code: '(b)(6)', description: '' }];
    attach(ws.documents.list, 1);
    ws.documents.current = 1;
    ws.marks.add(0, [rect], 'manual');
    ws.reasons.own = [{ code: 'BM', description: 'Board minutes', privilege: true }];
    return { ws, mail, memo, report };
  }

  test('the job carries what is withheld, the family, the log details and the own codes', async () => {
    const { ws } = await withheld();
    const job = productionJob(ws);
    expect(job.docs[0]).toEqual({ path: '/mail.pdf', sha256: 'sha of /mail.pdf', redactions: [], family: 'F1' });
    expect(job.docs[1]).toMatchObject({
      withhold: { code: 'AC', description: 'Advice on the lease' },
      family: 'F1',
      log: { author: 'Jane Roe', date: '2024-01-15' },
    });
    expect(job.docs[1].log).not.toHaveProperty('recipients');
    expect(job.docs[2].withheld_pages).toEqual([{ page: 1, code: '(b)(6)', description: '' }]);
    expect(job.reason_codes).toEqual([{ code: 'BM', description: 'Board minutes', privilege: true }]);
  });

  test('a withheld document takes one number, so the next document follows its slip sheet', async () => {
    const { ws } = await withheld();
    ws.numbering.prefs = { ...ws.numbering.prefs, enabled: true, prefix: 'DOC', start: 1, digits: 4 };
    expect(ws.numbering.docRange(1)).toEqual(['DOC0003', 'DOC0003']);
    expect(ws.numbering.docRange(2)).toEqual(['DOC0004', 'DOC0005']);
    expect(ws.numbering.productionRange()).toEqual(['DOC0001', 'DOC0005']);
    expect(ws.documents.producedPages).toBe(5);
  });

  test('a review brings every decision back, and one saved before them loads as produced whole', async () => {
    const { ws } = await withheld();
    const record = reviewOf(ws);
    const loaded = (r: ReviewRecord): LoadedReview => ({
      path: '/r.quillmarch',
      saved: '2026-12-14T17:02:05.123Z',
      summary: { documents: 3, pages: 6, redactions: 1 },
      review: { ...r, documents: r.documents.map((d) => ({ ...d, name: d.path.slice(1), status: 'ok' })) },
    });
    const back = new Workspace(fakeBackend(), memoryStorage());
    restoreReview(back, loaded(JSON.parse(JSON.stringify(record))));
    expect(reviewOf(back)).toEqual(record);
    back.reasons.own = ws.reasons.own;
    expect(productionJob(back)).toEqual(productionJob(ws));

    const old: ReviewRecord = JSON.parse(JSON.stringify(record));
    for (const d of old.documents) {
      delete d.withhold;
      delete d.withheld_pages;
      delete d.family;
      delete d.log;
    }
    const before = new Workspace(fakeBackend(), memoryStorage());
    restoreReview(before, loaded(old));
    expect(before.documents.list.map((d) => [d.withhold, d.withheldPages.length, d.family])).toEqual([
      [undefined, 0, ''],
      [undefined, 0, ''],
      [undefined, 0, ''],
    ]);
  });
});

describe('the reason codes', () => {
  const saved: ReasonCode[][] = [];
  const reasonsOf = () => new Workspace(fakeBackend({ setReasonCodes: async (c) => (saved.push(c), c) }), memoryStorage()).reasons;

  test.each([
    ['an empty code', ' ', '', 'A code needs at least one character.'],
    ['a built-in code', 'AC', 'x', 'AC is a built-in code.'],
    ['a code too long', 'X'.repeat(25), '', 'A code has at most 24 characters.'],
    ['a description too long', 'X', 'y'.repeat(201), 'A description has at most 200 characters.'],
  ])('refuses %s', async (_, code, description, problem) => {
    const reasons = reasonsOf();
    expect(await reasons.put({ code, description })).toBe(problem);
    expect(reasons.own).toEqual([]);
  });

  test('adds, edits and removes own codes, which the sets then offer last', async () => {
    const reasons = reasonsOf();
    expect(await reasons.put({ code: ' BM ', description: 'Board minutes', privilege: true })).toBe('');
    expect(await reasons.put({ code: 'BM', description: 'Twice' })).toBe('BM is one of your codes already.');
    expect(await reasons.put({ code: 'BX', description: 'Board, closed' }, 'BM')).toBe('');
    expect(reasons.own).toEqual([{ code: 'BX', description: 'Board, closed', privilege: false }]);
    expect(reasons.sets.at(-1)?.codes).toEqual([{ code: 'BX', description: 'Board, closed' }]);
    expect(reasons.find('BX')?.description).toBe('Board, closed');
    expect(reasons.find('AC')).toEqual({ code: 'AC', description: 'Attorney-Client Privilege', privilege: true });
    expect(await reasons.remove('BX')).toBe('');
    expect(reasons.sets.map((s) => s.set)).toEqual(['privacy', 'privilege', 'foia']);
    expect(saved.at(-1)).toEqual([]);
  });

  test('a code the backend refuses is taken back', async () => {
    const reasons = new Workspace(
      fakeBackend({ setReasonCodes: async () => Promise.reject(new Error('could not be saved')) }),
      memoryStorage(),
    ).reasons;
    expect(await reasons.put({ code: 'BM', description: '' })).toBe('could not be saved');
    expect(reasons.own).toEqual([]);
  });
});

describe('the done view’s summary', () => {
  test('says what was produced, redacted and withheld, by code', () => {
    const summary = {
      documents: 3,
      pages: 5,
      redacted_documents: 1,
      redacted_pages: 2,
      redactions: 3,
      withheld_documents: 1,
      withheld_pages: 4,
      slip_sheets: 2,
      codes: [
        { code: 'AC', redactions: 0, withheld_documents: 1, withheld_pages: 3 },
        { code: '(b)(6)', redactions: 0, withheld_documents: 0, withheld_pages: 1 },
        { code: 'PII', redactions: 3, withheld_documents: 0, withheld_pages: 0 },
      ],
    };
    expect(summaryLine(summary)).toBe(
      '3 documents · 5 pages produced · 1 redacted (2 pages) · 1 withheld (4 pages not produced) · 2 slip sheets',
    );
    expect(codesLine(summary)).toBe('AC: 1 document withheld (3 pages) · (b)(6): 1 page withheld · PII: 3 redactions');
  });
});
