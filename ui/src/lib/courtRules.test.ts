import { describe, expect, test } from 'vitest';
import { productionJob } from './job';
import { restoreReview, reviewOf, type LoadedReview } from './review';
import { fakeBackend, hit, memoryStorage, rect } from './testing/fakes';
import type { Hit } from './types';
import { Workspace } from './workspace.svelte';

const whole = [{ x: 0.1, y: 0.1, w: 0.3, h: 0.02 }];
const partial = [{ x: 0.1, y: 0.1, w: 0.18, h: 0.02 }];

// Hits as a scan with court rules answers them: an SSN with its court
// form, a name with initials, and a phone number the rules keep nothing of.
const courtHits: Hit[] = [
  {
    page: 0,
    kind: 'ssn',
    text: '123-45-6789',
    rects: partial,
    conf: 0.95,
    kept: '6789',
    shown: '•••-••-6789',
    whole_rects: whole,
  },
  { page: 0, kind: 'name', text: 'Jane Doe', rects: [rect], conf: 0.9, initials: 'J.D.' },
  hit('phone', 0.9),
];

async function scanned(courtRules = false) {
  const ws = new Workspace(fakeBackend({ scan: async () => courtHits }), memoryStorage());
  await ws.documents.add(['/a.pdf']);
  ws.scanner.courtRules = courtRules;
  await ws.scanner.scan();
  return ws;
}

const byKind = (ws: Workspace, kind: string) => ws.documents.doc!.marks.find((m) => m.kind === kind)!;

describe('court filing rules', () => {
  test.each([
    [false, whole, 'PII', undefined],
    [true, partial, '', '6789'],
  ])('hits found with the switch %s are proposed in that form', async (on, rects, label, kept) => {
    const ssn = byKind(await scanned(on), 'ssn');
    expect([ssn.rects, ssn.label, ssn.kept]).toEqual([rects, label, kept]);
  });

  test('the switch changes the proposed boxes both ways and leaves hand edits and other hits alone', async () => {
    const ws = await scanned();
    const phone = byKind(ws, 'phone');
    ws.scanner.setCourtRules(true);
    expect(byKind(ws, 'ssn')).toMatchObject({ rects: partial, kept: '6789', label: '' });
    expect(byKind(ws, 'phone')).toBe(phone);

    ws.marks.update(byKind(ws, 'ssn').id, { label: 'HIPAA' });
    ws.scanner.setCourtRules(false);
    expect(byKind(ws, 'ssn')).toMatchObject({ rects: partial, kept: '6789', label: 'HIPAA', edited: true });
  });

  test('switching off takes the kept text away with the partial boxes', async () => {
    const ws = await scanned(true);
    ws.scanner.setCourtRules(false);
    const ssn = byKind(ws, 'ssn');
    expect(ssn.rects).toEqual(whole);
    expect('kept' in ssn).toBe(false);
    expect(productionJob(ws).docs[0].redactions[0]).toEqual({ page: 0, rects: whole, label: 'PII' });
  });

  test('under the rules names are proposed unmarked, until the reviewer chooses', async () => {
    const ws = await scanned();
    expect(byKind(ws, 'name').on).toBe(true);
    ws.scanner.setCourtRules(true);
    expect(byKind(ws, 'name').on).toBe(false);
    ws.scanner.setCourtRules(false);
    expect(byKind(ws, 'name').on).toBe(true);
    expect(byKind(await scanned(true), 'name').on).toBe(false);

    ws.scanner.setCourtRules(true);
    ws.marks.update(byKind(ws, 'name').id, { on: true });
    ws.scanner.setCourtRules(false);
    ws.scanner.setCourtRules(true);
    expect(byKind(ws, 'name')).toMatchObject({ on: true, edited: true });
  });

  test('replacing a name with its initials boxes it whole with the initials as its label, for good', async () => {
    const ws = await scanned(true);
    const name = byKind(ws, 'name');
    ws.marks.update(name.id, { on: false });
    ws.marks.replaceWithInitials(name.id);
    expect(byKind(ws, 'name')).toMatchObject({ rects: [rect], label: 'J.D.', on: true, edited: true });
    ws.scanner.setCourtRules(false);
    expect(byKind(ws, 'name').label).toBe('J.D.');
    // A mark without initials has nothing to replace.
    const phone = byKind(ws, 'phone');
    ws.marks.replaceWithInitials(phone.id);
    expect(byKind(ws, 'phone')).toBe(phone);
  });

  test.each([
    [false, { page: 0, rects: partial, label: '', kept: '6789' }],
    [true, { page: 0, rects: partial, label: '', kept: '6789', kind: 'ssn', text: '123-45-6789' }],
  ])('the job carries the kept text, and the full value only for the reference list (%s)', async (list, redaction) => {
    const ws = await scanned(true);
    ws.output.prefs = { ...ws.output.prefs, referenceList: list };
    const job = productionJob(ws);
    expect(job.docs[0].redactions[0]).toEqual(redaction);
    expect(job.reference_list).toBe(list ? true : undefined);
  });

  test('a review keeps the switch and each mark’s court form', async () => {
    const ws = await scanned(true);
    ws.marks.replaceWithInitials(byKind(ws, 'name').id);
    const record = reviewOf(ws);
    expect(record.redact.court_rules).toBe(true);
    const loaded: LoadedReview = {
      path: '/r.quillmarch',
      saved: '2026-12-14T17:02:05.123Z',
      summary: { documents: 1, pages: 0, redactions: 0 },
      review: {
        ...JSON.parse(JSON.stringify(record)),
        documents: JSON.parse(JSON.stringify(record.documents)).map((d: object) => ({ ...d, name: 'a.pdf', status: 'ok' })),
      },
    };
    const back = new Workspace(fakeBackend(), memoryStorage());
    restoreReview(back, loaded);
    expect(back.scanner.courtRules).toBe(true);
    expect(reviewOf(back)).toEqual(record);
    back.scanner.setCourtRules(false);
    expect(byKind(back, 'ssn').rects).toEqual(whole);
  });
});
