// The words around a hit, read from its page's words, so a row of the hit
// list can show what the hit says in its sentence.
import { overlaps } from './geometry';
import type { HitContext, Rect, Word } from './types';

export const CONTEXT_WORDS = 4;

const squeeze = (text: string) => text.replace(/\s+/gu, ' ').trim();

// The words a hit lies on are those its rectangles overlap; the hit may be
// part of one (an address inside "mail:jane@example.com"), so the rest of
// those words goes to either side of it. Null when no word lies under it.
export function hitContext(words: Word[], text: string, rects: Rect[], count = CONTEXT_WORDS): HitContext | null {
  const under = words.flatMap((word, i) => (rects.some((r) => overlaps(word.r, r)) ? [i] : []));
  if (under.length === 0) return null;
  const first = under[0];
  const last = under[under.length - 1];
  const covered = squeeze(words.slice(first, last + 1).map((w) => w.t).join(' '));
  const at = covered.toLowerCase().indexOf(squeeze(text).toLowerCase());
  const lead = at < 0 ? '' : covered.slice(0, at);
  const trail = at < 0 ? '' : covered.slice(at + squeeze(text).length);
  const before = squeeze(words.slice(Math.max(0, first - count), first).map((w) => w.t).join(' '));
  const after = squeeze(words.slice(last + 1, last + 1 + count).map((w) => w.t).join(' '));
  return {
    before: (before ? `${before} ` : '') + lead,
    after: trail + (after ? ` ${after}` : ''),
  };
}

