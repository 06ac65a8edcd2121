// Stand-ins for the desktop in the page's unit tests: a backend answering
// from tables and a storage held in memory. Only tests import this.
import type { KeyValueStore } from '../preferences';
import type { DocInfo, Hit, Rect } from '../types';
import type { WorkspaceBackend } from '../workspace.svelte';

export function docInfo(path: string, pages = 2, scanned = false): DocInfo {
  return {
    path,
    name: path.split('/').pop()!,
    bytes: 1000,
    sha256: `sha of ${path}`,
    pages: Array(pages).fill({ w: 612, h: 792 }),
    scanned,
  };
}

export function fakeBackend(overrides: Partial<WorkspaceBackend> = {}): WorkspaceBackend {
  return {
    docInfo: async (path) => docInfo(path),
    scan: async () => [],
    pageWords: async () => [],
    outputRoot: async () => '/home/u/Documents/Quillmarch',
    setOutputRoot: async (path) => path || '/home/u/Documents/Quillmarch',
    history: async () => [],
    forgetProduction: async () => [],
    setReasonCodes: async (codes) => codes,
    track: async () => null,
    pickFolder: async () => '/chosen',
    ...overrides,
  };
}

// A backend as fakeBackend answers, that also keeps every usage event sent.
export function trackingBackend(overrides: Partial<WorkspaceBackend> = {}) {
  const tracked: [string, unknown][] = [];
  const fake = fakeBackend({
    track: async (event, props) => {
      tracked.push([event, props]);
      return null;
    },
    ...overrides,
  });
  return { fake, tracked };
}

export function memoryStorage(entries: Record<string, string> = {}): KeyValueStore & { entries: Record<string, string> } {
  return {
    entries,
    getItem: (key) => entries[key] ?? null,
    setItem: (key, value) => {
      entries[key] = value;
    },
  };
}

export const rect: Rect = { x: 0.1, y: 0.1, w: 0.2, h: 0.05 };

export function hit(kind: string, conf: number, page = 0): Hit {
  return { page, kind, text: `${kind} ${conf}`, rects: [rect], conf };
}
