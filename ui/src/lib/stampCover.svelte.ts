// Which pages' own content the stamps would cover, as the Bates tab and the
// Produce dialog warn of it. The backend renders the stamps' boxes of every
// page of every document; a newer check replaces one still running.
import { errorText } from './messages';
import type { Bates, StampCover } from './types';

export interface CoverBackend {
  stampCover(path: string, bates: Bates, number: number, stampMargin: boolean): Promise<StampCover>;
}

// A document to check: its file, the name the warning gives it, and the
// Bates number of its first page.
export interface CoverDoc {
  path: string;
  name: string;
  firstNumber: number;
}

// The pages (from 0) of one document that a stamp covers content on.
export interface CoveredPages {
  name: string;
  pages: number[];
}

export interface Coverage {
  number: CoveredPages[];
  legend: CoveredPages[];
}

// Pages named in a warning before the rest are only counted.
const NAMED_PAGES = 12;

function pageCount(covered: CoveredPages[]): number {
  return covered.reduce((n, doc) => n + doc.pages.length, 0);
}

// "The number covers content on 3 pages: a.pdf p. 1, 2; b.pdf p. 4", or ''
// when it covers none.
export function coverText(what: 'number' | 'legend', covered: CoveredPages[]): string {
  const total = pageCount(covered);
  if (total === 0) return '';
  const places: string[] = [];
  let named = 0;
  for (const doc of covered) {
    if (doc.pages.length === 0 || named >= NAMED_PAGES) continue;
    const pages = doc.pages.slice(0, NAMED_PAGES - named);
    named += pages.length;
    places.push(`${doc.name} p. ${pages.map((p) => p + 1).join(', ')}`);
  }
  const more = total > named ? ` and ${total - named} more` : '';
  return `The ${what} covers content on ${total} ${total === 1 ? 'page' : 'pages'}: ${places.join('; ')}${more}`;
}

export class StampCoverage {
  coverage = $state.raw<Coverage | null>(null);
  checking = $state(false);
  error = $state('');
  #run = 0;

  constructor(private backend: CoverBackend) {}

  // Checks the documents with these settings; nothing is covered while the
  // numbering is off.
  async check(docs: readonly CoverDoc[], bates: Bates, stampMargin: boolean): Promise<void> {
    const run = ++this.#run;
    if (!bates.enabled || docs.length === 0) {
      this.coverage = { number: [], legend: [] };
      this.checking = false;
      this.error = '';
      return;
    }
    this.checking = true;
    const found: Coverage = { number: [], legend: [] };
    try {
      for (const doc of docs) {
        const cover = await this.backend.stampCover(doc.path, bates, doc.firstNumber, stampMargin);
        if (run !== this.#run) return;
        if (cover.number.length > 0) found.number.push({ name: doc.name, pages: cover.number });
        if (cover.legend.length > 0) found.legend.push({ name: doc.name, pages: cover.legend });
      }
      this.coverage = found;
      this.error = '';
    } catch (error) {
      if (run !== this.#run) return;
      this.coverage = null;
      this.error = `Could not check what the stamps cover: ${errorText(error)}`;
    } finally {
      if (run === this.#run) this.checking = false;
    }
  }

  // The warnings to show, number first.
  get warnings(): string[] {
    if (!this.coverage) return [];
    return [coverText('number', this.coverage.number), coverText('legend', this.coverage.legend)].filter(
      (text) => text !== '',
    );
  }
}

// What a cover check needs of the workspace.
export interface CoverParts {
  documents: { list: readonly { path: string; name: string }[] };
  numbering: { bates: Bates; firstNumber(index: number): number };
  output: { prefs: { stampMargin?: boolean } };
}

// Checks the workspace's documents a moment after the numbering or the
// documents last changed; call inside an effect, which it then follows,
// and return what it answers, which calls off a check not yet started.
export function checkSoon(coverage: StampCoverage, { documents, numbering, output }: CoverParts): () => void {
  const docs = documents.list.map((doc, index) => ({
    path: doc.path,
    name: doc.name,
    firstNumber: numbering.firstNumber(index),
  }));
  const bates = { ...numbering.bates };
  const margin = output.prefs.stampMargin === true;
  const timer = setTimeout(() => void coverage.check(docs, bates, margin), CHECK_DELAY_MS);
  return () => clearTimeout(timer);
}

// Typing a prefix or a size does not start a check at every key.
const CHECK_DELAY_MS = 400;
