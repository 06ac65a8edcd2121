// Bates numbering: the settings as typed and kept between runs, and the
// labels every view shows, read from the numbering as it is stamped.
import { batesLabel, labelRange, normaliseBates } from './bates';
import type { Documents } from './documents.svelte';
import { loadPref, savePref, type KeyValueStore } from './preferences';
import type { Bates } from './types';
import { batesDefaults, type BatesPrefs } from './vocabulary';

export class Numbering {
  prefs = $state<BatesPrefs>({ ...batesDefaults });
  // What every view shows and the production sends.
  bates = $derived<Bates>(normaliseBates(this.prefs));

  constructor(
    private documents: Documents,
    private storage: KeyValueStore | null,
  ) {
    // Stored values show as they will be used: a field never holds what the
    // production would silently change.
    const stored = loadPref(storage, 'bates', batesDefaults);
    this.prefs = { ...stored, ...normaliseBates(stored) };
  }

  save(): void {
    savePref(this.storage, 'bates', this.prefs);
  }

  // The number of the first page of the document at `index`.
  firstNumber(index: number): number {
    const docs = this.documents.list;
    let n = this.bates.start;
    for (let i = 0; i < index && i < docs.length; i++) n += docs[i].producedPages;
    return n;
  }

  label(n: number): string {
    return batesLabel(this.bates, n);
  }

  // First and last label of one document.
  docRange(index: number): [string, string] {
    return labelRange(this.bates, this.firstNumber(index), this.documents.list[index]?.producedPages ?? 1);
  }

  // First and last label of the whole production (one page at least).
  productionRange(): [string, string] {
    return labelRange(this.bates, this.firstNumber(0), this.documents.producedPages);
  }
}
