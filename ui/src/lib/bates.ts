// Bates numbering as the production stamps it. The numbering fields are
// kept as typed (a number field is null while empty), and every view and
// the production request read them only through `normaliseBates`, so the
// preview, the file list, the dialogs and the stamped output always agree.
import type { Bates, Report } from './types';
import { batesDefaults, numberOf, type BatesPrefs } from './vocabulary';
import { batesNumberRules, batesTextLimits, stampPositions, type NumberRule } from './wire';

// The limits come from the contract the backend checks jobs against.
export { batesNumberRules, batesTextLimits, stampPositions, type NumberRule };

// Page arithmetic (start plus page counts) stays exact far below 2^53, and
// the backend refuses anything past 2^64 - 1, so the start is held to 15 digits.
export const START_MAX = batesNumberRules.start.max;

// A typed field value as the production uses it.
export function limitNumber(rule: NumberRule, typed: unknown): number {
  let n = numberOf(typeof typed === 'number' || typeof typed === 'string' ? typed : null);
  if (n === null) return rule.fallback;
  if (rule.whole) n = Math.trunc(n);
  if (n === 0 && rule.zeroIsEmpty) return rule.fallback;
  // `+ 0` turns a negative zero into zero, so it never prints as "-0".
  return Math.min(rule.max, Math.max(rule.min, n)) + 0;
}

// Control characters have no glyph in a stamp and no place in a file name.
const CONTROL = /[\u0000-\u001f\u007f]/gu;

// Counted in characters, so a cut never splits one in two.
function limitText(typed: unknown, fallback: string, limit: number): string {
  if (typeof typed !== 'string') return fallback;
  return [...typed.replace(CONTROL, '')].slice(0, limit).join('');
}

export function normaliseBates(prefs: BatesPrefs): Bates {
  const position = stampPositions.find((p) => p === prefs.position) ?? batesDefaults.position;
  return {
    enabled: typeof prefs.enabled === 'boolean' ? prefs.enabled : batesDefaults.enabled,
    prefix: limitText(prefs.prefix, batesDefaults.prefix, batesTextLimits.prefix),
    start: limitNumber(batesNumberRules.start, prefs.start),
    digits: limitNumber(batesNumberRules.digits, prefs.digits),
    suffix: limitText(prefs.suffix, batesDefaults.suffix, batesTextLimits.suffix),
    position,
    size: limitNumber(batesNumberRules.size, prefs.size),
    margin: limitNumber(batesNumberRules.margin, prefs.margin),
    legend: limitText(prefs.legend, batesDefaults.legend, batesTextLimits.legend),
  };
}

// The label stamped on page number `n`: prefix, the number left-padded with
// zeros to `digits` (a longer number is not cut), suffix.
export function batesLabel(bates: Bates, n: number): string {
  const whole = Number.isFinite(n) ? Math.max(0, Math.trunc(n)) : 0;
  return `${bates.prefix}${String(whole).padStart(bates.digits, '0')}${bates.suffix}`;
}

export const RANGE_DASH = ' – ';

// A range of two labels, or the one label when both ends are the same.
export function rangeText(first: string, last: string): string {
  return first === last ? first : `${first}${RANGE_DASH}${last}`;
}

// The range of a past production, empty when it has no files.
export function reportRange(report: Report): [string, string] | null {
  const first = report.files[0]?.first;
  const last = report.files.at(-1)?.last;
  return first && last ? [first, last] : null;
}

// The labels of `count` pages numbered from `first` (at least one page).
export function labelRange(bates: Bates, first: number, count: number): [string, string] {
  return [batesLabel(bates, first), batesLabel(bates, first + Math.max(count, 1) - 1)];
}
