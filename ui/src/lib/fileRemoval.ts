// Whether taking a document out of the production asks first, and what.
import type { Mark } from './docEntry.svelte';

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

// The question to ask before removing the document, or null when it holds
// no work of the user's and goes at once.
export function removalQuestion(doc: { name: string; marks: readonly Mark[] }): string | null {
  if (doc.marks.length === 0) return null;
  const on = doc.marks.filter((m) => m.on).length;
  const what = on > 0 ? counted(on, 'redaction', 'redactions') : counted(doc.marks.length, 'mark', 'marks');
  return `Remove ${doc.name} and its ${what}?`;
}
