import { expect, test } from 'vitest';
import { fakeBackend, memoryStorage, rect } from './testing/fakes';
import type { Hit } from './types';
import { Workspace } from './workspace.svelte';

const name = (text: string, conf = 0.85): Hit => ({ page: 0, kind: 'name', text, rects: [rect], conf });

// Each document holds one full name; a scan also finds any name it is told
// of that the document holds, as the backend does.
const holds: Record<string, string[]> = {
  '/a.pdf': ['Bram Ostrowe', 'Lena Vasquez'],
  '/b.pdf': ['Lena Vasquez'],
  '/c.pdf': ['Bram Ostrowe', 'Ostrowe'],
};
const findsAlone: Record<string, Hit[]> = {
  '/a.pdf': [name('Bram Ostrowe')],
  '/b.pdf': [name('Lena Vasquez'), name('Ostrowe', 0.6)],
  '/c.pdf': [name('Ostrowe')],
};

test('a full name found in one document is looked for in every other, earlier ones included', async () => {
  const asked: [string, string[]][] = [];
  const ws = new Workspace(
    fakeBackend({
      scan: async (path, _kinds, _terms, _reading, names = []) => {
        asked.push([path, names]);
        const told = names.filter((n) => holds[path].includes(n)).map((n) => name(n, 0.8));
        return [...findsAlone[path], ...told];
      },
    }),
    memoryStorage(),
  );
  await ws.documents.add(['/a.pdf', '/b.pdf', '/c.pdf']);
  await ws.scanner.scanAll();
  // Unsure names and bare surnames do not travel; /c.pdf is told nothing
  // new on the second round, so it is scanned once.
  expect(asked).toEqual([
    ['/a.pdf', []],
    ['/b.pdf', ['Bram Ostrowe']],
    ['/c.pdf', ['Bram Ostrowe', 'Lena Vasquez']],
    ['/a.pdf', ['Lena Vasquez']],
  ]);
  const found = ws.documents.list.map((d) => d.marks.filter((m) => m.on).map((m) => m.text));
  expect(found).toEqual([['Bram Ostrowe', 'Lena Vasquez'], ['Lena Vasquez'], ['Ostrowe', 'Bram Ostrowe']]);
});

test('without the name kind, scans are told no names and run once', async () => {
  const asked: string[][] = [];
  const ws = new Workspace(
    fakeBackend({
      scan: async (path, _kinds, _terms, _reading, names = []) => {
        asked.push(names);
        return findsAlone[path];
      },
    }),
    memoryStorage(),
  );
  await ws.documents.add(['/a.pdf', '/b.pdf']);
  ws.scanner.kinds = ws.scanner.kinds.filter((k) => k !== 'name');
  await ws.scanner.scanAll();
  expect(asked).toEqual([[], []]);
});
