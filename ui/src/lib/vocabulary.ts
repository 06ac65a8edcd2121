// The fixed words and defaults the page shows and sends.
import type { Bates } from './types';
import { batesDefaultValues, scanKinds, SEARCH_TERM_KIND, SEARCH_TERM_LABEL } from './wire';

export const kindNames: Record<string, string> = Object.fromEntries([
  ...scanKinds.map(({ kind, label }) => [kind, label]),
  [SEARCH_TERM_KIND, SEARCH_TERM_LABEL],
]);

export function kindName(kind: string): string {
  return kindNames[kind] ?? kind;
}

// Where a mark came from, as the marks list names it.
export function sourceName(mark: { source: string; kind?: string }): string {
  if (mark.source === 'manual') return 'Box';
  if (mark.source === 'word') return 'Word';
  return kindName(mark.kind ?? '');
}

// The numbering settings as the page keeps them: number fields hold null
// while empty, and stored values may be text; `normaliseBates` reads them.
type Typed = number | string | null;
export type BatesPrefs = Omit<Bates, 'start' | 'digits' | 'size' | 'margin'> & {
  start: Typed;
  digits: Typed;
  size: Typed;
  margin: Typed;
};

export const batesDefaults: BatesPrefs = { ...batesDefaultValues };

export interface OutputPrefs {
  nameByBates: boolean;
  dpi: number;
  // Load files for review platforms (DAT, OPT, text), written only while
  // Bates numbers are stamped; absent means off.
  loadFiles?: boolean;
  // Redacted pages keep the words clear of every box as invisible text;
  // absent means on.
  searchableRedacted?: boolean;
  // The sealed reference list of the redacted values, beside the
  // production folder; absent means off.
  referenceList?: boolean;
  // Stamps print on white so the page's own content cannot show through
  // them; absent means on.
  stampBacking?: boolean;
  // Each page's content shrinks a few percent, clear of the stamps; absent
  // means off.
  stampMargin?: boolean;
}

export const outputDefaults: Required<OutputPrefs> = {
  nameByBates: true,
  dpi: 200,
  loadFiles: false,
  searchableRedacted: true,
  referenceList: false,
  stampBacking: true,
  stampMargin: false,
};

// What the done view says of a production that wrote the reference list.
export const REFERENCE_LIST_WARNING =
  'The reference list holds the full values: file it under seal and keep it out of the production.';

// Why the load-files switch is off while numbering is.
export const LOAD_FILES_NEED_BATES = 'Load files need Bates numbers: turn on Stamp Bates numbers to make them.';

export const dpiChoices: [number, string][] = [
  [150, 'Standard · 150 dpi (smallest files)'],
  [200, 'High · 200 dpi'],
  [300, 'Archival · 300 dpi'],
];

// Stored output preferences as the production can use them.
export function normaliseOutput(stored: OutputPrefs): Required<OutputPrefs> {
  return {
    ...stored,
    nameByBates: typeof stored.nameByBates === 'boolean' ? stored.nameByBates : outputDefaults.nameByBates,
    dpi: dpiChoices.find(([d]) => d === stored.dpi)?.[0] ?? outputDefaults.dpi,
    loadFiles: typeof stored.loadFiles === 'boolean' ? stored.loadFiles : outputDefaults.loadFiles,
    searchableRedacted:
      typeof stored.searchableRedacted === 'boolean' ? stored.searchableRedacted : outputDefaults.searchableRedacted,
    referenceList: typeof stored.referenceList === 'boolean' ? stored.referenceList : outputDefaults.referenceList,
    stampBacking: typeof stored.stampBacking === 'boolean' ? stored.stampBacking : outputDefaults.stampBacking,
    stampMargin: typeof stored.stampMargin === 'boolean' ? stored.stampMargin : outputDefaults.stampMargin,
  };
}

export const defaultKinds = scanKinds.filter((k) => k.offeredByDefault).map((k) => k.kind);

// Counts in usage events are only ever sent as one of five buckets.
export function bucketCount(n: number): number {
  if (n <= 1) return 1;
  if (n <= 10) return 10;
  if (n <= 50) return 50;
  if (n <= 200) return 200;
  return 1000;
}

// A typed value read as a number: empty or not a number gives nothing.
export function numberOf(value: number | string | null | undefined): number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string' && value.trim() === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

// Said wherever usage counts are offered, when this build has no place to
// send them.
export const USAGE_NOT_COLLECTED = 'Usage counts are not collected by this build.';
