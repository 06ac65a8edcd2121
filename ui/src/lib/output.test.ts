import { describe, expect, test } from 'vitest';
import { fakeBackend, memoryStorage } from './testing/fakes';
import { batesDefaults } from './vocabulary';
import { Workspace } from './workspace.svelte';

describe('stored preferences', () => {
  test('a stored record missing a field gets that default; extra fields stay', () => {
    const storage = memoryStorage({ bates: JSON.stringify({ prefix: 'ABC', extra: 1 }), output: '{"dpi":300}' });
    const ws = new Workspace(fakeBackend(), storage);
    expect(ws.numbering.prefs).toEqual({ ...batesDefaults, prefix: 'ABC', extra: 1 });
    expect(ws.output.prefs).toEqual({ nameByBates: true, dpi: 300, loadFiles: false, searchableRedacted: true, referenceList: false, stampBacking: true, stampMargin: false });
  });

  test('stored values the production could not use open as the values it will use', () => {
    const storage = memoryStorage({
      bates: JSON.stringify({ digits: 20, start: -5, size: '', margin: 900, position: 'middle', enabled: 'yes' }),
      output: JSON.stringify({ dpi: 1e6, nameByBates: 0, loadFiles: 'yes' }),
    });
    const ws = new Workspace(fakeBackend(), storage);
    expect(ws.numbering.prefs).toEqual({ ...batesDefaults, digits: 12, start: 0, size: 10, margin: 72 });
    expect(ws.output.prefs).toEqual({ nameByBates: true, dpi: 200, loadFiles: false, searchableRedacted: true, referenceList: false, stampBacking: true, stampMargin: false });
  });

  test.each(['not json', '[1,2]', 'null', '"text"'])('a stored %s gives the defaults', (text) => {
    const ws = new Workspace(fakeBackend(), memoryStorage({ bates: text }));
    expect(ws.numbering.prefs).toEqual(batesDefaults);
  });

  test('savePrefs writes both records as JSON', () => {
    const storage = memoryStorage();
    const ws = new Workspace(fakeBackend(), storage);
    ws.numbering.prefs.prefix = 'XYZ';
    ws.numbering.save();
    ws.output.save();
    expect(JSON.parse(storage.entries.bates).prefix).toBe('XYZ');
    expect(JSON.parse(storage.entries.output)).toEqual({
      nameByBates: true,
      dpi: 200,
      loadFiles: false,
      searchableRedacted: true,
      referenceList: false,
      stampBacking: true,
      stampMargin: false,
    });
  });
});

describe('output folder and history', () => {
  test('choosing a folder stores what the backend answers; cancelling changes nothing', async () => {
    let picked: string | null = '/chosen';
    const ws = new Workspace(fakeBackend({ pickFolder: async () => picked }), memoryStorage());
    expect(await ws.output.chooseRoot()).toBe(true);
    expect(ws.output.root).toBe('/chosen');
    picked = null;
    expect(await ws.output.chooseRoot()).toBe(false);
    expect(ws.output.root).toBe('/chosen');
    await ws.output.resetRoot();
    expect(ws.output.root).toBe('/home/u/Documents/Quillmarch');
  });

  test('a recorded production goes first and replaces an entry for the same folder', () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    const report = (folder: string, pages: number) =>
      ({ folder, created: '', files: [], log: '', redaction_log: '', pages });
    ws.output.productions = [report('/p1', 1), report('/p2', 2)];
    ws.output.record(report('/p2', 3));
    expect(ws.output.productions.map((p) => [p.folder, p.pages])).toEqual([['/p2', 3], ['/p1', 1]]);
  });
});
