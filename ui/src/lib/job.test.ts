import { describe, expect, test } from 'vitest';
import { productionJob } from './job';
import { fakeBackend, memoryStorage, rect } from './testing/fakes';
import { Workspace } from './workspace.svelte';

describe('the production request', () => {
  test.each([
    ['empty and zero fields take their defaults', { start: '', digits: 0, size: 0, margin: 0 }, [0, 6, 10, 18]],
    ['values past the limits are clamped', { start: -5, digits: 20, size: 30, margin: 2 }, [0, 12, 24, 4]],
    ['start keeps its integer part, size its fraction', { start: 7.9, digits: '3', size: 9.5, margin: '72' }, [7, 3, 9.5, 72]],
    ['text that is no number is treated as empty', { start: 'x', digits: 'y', size: 'z', margin: 'w' }, [0, 6, 10, 18]],
    ['emptied number fields are treated as empty', { start: null, digits: null, size: null, margin: null }, [0, 6, 10, 18]],
  ])('%s', async (_, typed, [start, digits, size, margin]) => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    Object.assign(ws.numbering.prefs, typed);
    const job = productionJob(ws);
    expect([job.bates.start, job.bates.digits, job.bates.size, job.bates.margin]).toEqual([
      start,
      digits,
      size,
      margin,
    ]);
  });

  test('lists every document, with only the marks that are on', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    const off = ws.marks.add(1, [rect], 'manual')!;
    ws.marks.update(off.id, { on: false });
    ws.marks.add(0, [rect], 'word', 'Smith');
    ws.output.root = '/out';
    const job = productionJob(ws);
    expect(job.docs).toEqual([
      { path: '/a.pdf', sha256: 'sha of /a.pdf', redactions: [{ page: 0, rects: [rect], label: 'Redacted' }] },
      { path: '/b.pdf', sha256: 'sha of /b.pdf', redactions: [] },
    ]);
    expect(job).toMatchObject({
      out_dir: '/out',
      name_by_bates: true,
      dpi: 200,
      load_files: false,
      searchable_redacted: true,
      stamp_backing: true,
      stamp_margin: false,
    });
  });

  test.each([
    // Preferences stored before the switches existed: a backing, no shrinking.
    [undefined, undefined, true, false],
    [false, true, false, true],
  ])('stamp backing %s and margin %s are asked for as %s and %s', (backing, margin, askedBacking, askedMargin) => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    ws.output.prefs.stampBacking = backing;
    ws.output.prefs.stampMargin = margin;
    const job = productionJob(ws);
    expect([job.stamp_backing, job.stamp_margin]).toEqual([askedBacking, askedMargin]);
  });

  test.each([
    [undefined, true], // preferences stored before the switch existed
    [true, true],
    [false, false],
  ])('searchable text on redacted pages switched %s is asked for: %s', (keep, asked) => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    ws.output.prefs.searchableRedacted = keep;
    expect(productionJob(ws).searchable_redacted).toBe(asked);
  });

  test.each([
    [true, true, true],
    [true, false, false], // the switch stays as set, but numbering is off
    [false, true, false],
  ])('load files switched %s with numbering %s are asked for: %s', (loadFiles, numbered, asked) => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    ws.output.prefs.loadFiles = loadFiles;
    ws.numbering.prefs.enabled = numbered;
    expect(productionJob(ws).load_files).toBe(asked);
    expect(ws.output.prefs.loadFiles).toBe(loadFiles);
  });
});
