// Full names of people that scans found in a set of documents: a name sure
// enough to be switched on in one document is looked for in the others.
import type { DocEntry } from './docEntry.svelte';

export const NAME_KIND = 'name';

// The full names (two words or more) the document's scan found at
// confidence `sure` or more, each once, in the order found.
export function namesIn(doc: DocEntry, sure: number): string[] {
  const names = new Set<string>();
  for (const mark of doc.marks) {
    if (mark.source !== 'auto' || mark.kind !== NAME_KIND || (mark.conf ?? 0) < sure) continue;
    const name = (mark.text ?? '').replace(/\s+/g, ' ').trim();
    if (name.includes(' ')) names.add(name);
  }
  return [...names];
}

// The same for every document but `except`.
export function namesOfTheSet(docs: readonly DocEntry[], except: DocEntry, sure: number): string[] {
  const names = new Set<string>();
  for (const doc of docs) {
    if (doc !== except) for (const name of namesIn(doc, sure)) names.add(name);
  }
  return [...names];
}
