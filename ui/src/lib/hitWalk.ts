// The hits of a document in the order the Redact tab lists them: grouped by
// kind in the order the backend offers its kinds (kinds it does not offer,
// as search terms, first), each group in the document's own order. The
// keys that walk the hits follow the same order.
import type { Mark } from './docEntry.svelte';

export function hitGroups(marks: readonly Mark[], kinds: readonly string[]): [string, Mark[]][] {
  const byKind = new Map<string, Mark[]>();
  for (const mark of marks) {
    if (mark.source !== 'auto') continue;
    const kind = mark.kind ?? '';
    const group = byKind.get(kind);
    if (group) group.push(mark);
    else byKind.set(kind, [mark]);
  }
  return [...byKind.entries()].sort(([a], [b]) => kinds.indexOf(a) - kinds.indexOf(b));
}

export function hitOrder(marks: readonly Mark[], kinds: readonly string[]): Mark[] {
  return hitGroups(marks, kinds).flatMap(([, group]) => group);
}

// The hit `delta` places from the one with id `from` (the first or the last
// when `from` is none of them), staying within the list.
export function stepFrom(order: readonly Mark[], from: number | null, delta: number): Mark | undefined {
  if (order.length === 0) return undefined;
  const at = order.findIndex((m) => m.id === from);
  if (at < 0) return delta > 0 ? order[0] : order[order.length - 1];
  return order[Math.min(Math.max(at + delta, 0), order.length - 1)];
}

// The first hit after the one with id `from` that the user has not decided
// on yet, going round to the start; none when every hit is decided.
export function nextUndecided(order: readonly Mark[], from: number | null): Mark | undefined {
  const at = order.findIndex((m) => m.id === from);
  for (let i = 1; i <= order.length; i++) {
    const mark = order[(at + i + order.length) % order.length];
    if (!mark.reviewed) return mark;
  }
  return undefined;
}
