// What past productions say about the numbers a new one should use: the
// number that continues them, and the numbers a chosen range would use a
// second time. Only productions numbered with the same prefix and suffix
// count; their numbers are read back from the labels they recorded.
import { batesLabel, START_MAX } from './bates';
import type { Bates, Report } from './types';

// The number inside a label made with `prefix` and `suffix`, or nothing
// when the label was made with others. Read as a bigint: a recorded label
// may carry any number the backend allows.
export function labelNumber(label: string, prefix: string, suffix: string): bigint | null {
  if (label.length <= prefix.length + suffix.length) return null;
  if (!label.startsWith(prefix) || !label.endsWith(suffix)) return null;
  const digits = label.slice(prefix.length, label.length - suffix.length);
  return /^[0-9]+$/.test(digits) ? BigInt(digits) : null;
}

// The numbers one past production used, when it was numbered like `bates`.
export function usedRange(report: Report, bates: Bates): [bigint, bigint] | null {
  let low: bigint | null = null;
  let high: bigint | null = null;
  for (const file of report.files) {
    const first = labelNumber(file.first, bates.prefix, bates.suffix);
    const last = labelNumber(file.last, bates.prefix, bates.suffix);
    if (first === null || last === null) continue;
    if (low === null || first < low) low = first;
    if (high === null || last > high) high = last;
  }
  return low === null || high === null ? null : [low, high];
}

// The number after the highest one used with the same prefix and suffix,
// to offer as the start, or nothing when no production used them, when the
// start already is that number, or when it is past what the start field
// takes.
export function continuation(history: readonly Report[], bates: Bates): number | null {
  let highest: bigint | null = null;
  for (const report of history) {
    const used = usedRange(report, bates);
    if (used && (highest === null || used[1] > highest)) highest = used[1];
  }
  if (highest === null || highest + 1n > BigInt(START_MAX)) return null;
  const next = Number(highest + 1n);
  return next === bates.start ? null : next;
}

// The button that offers it: "Continue from DOC000147".
export function continuationText(bates: Bates, next: number): string {
  return `Continue from ${batesLabel(bates, next)}`;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// A production's date as "14 Dec", with the year when it is not `today`'s;
// the recorded text as it is when it is no date.
export function producedOn(created: string, today: Date): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(created);
  const month = match ? MONTHS[Number(match[2]) - 1] : undefined;
  if (!match || !month) return created;
  const day = `${Number(match[3])} ${month}`;
  return Number(match[1]) === today.getFullYear() ? day : `${day} ${match[1]}`;
}

// One recorded production whose numbers the chosen range uses again: the
// shared numbers as labels of the current numbering, and when it was made.
export interface Overlap {
  first: string;
  last: string;
  created: string;
}

// Every recorded production, newest first, that used a number of the
// `pages` pages numbered from `bates.start`.
export function overlaps(history: readonly Report[], bates: Bates, pages: number): Overlap[] {
  const start = BigInt(Math.max(0, Math.trunc(bates.start)));
  const end = start + BigInt(Math.max(1, Math.trunc(pages))) - 1n;
  const found: Overlap[] = [];
  for (const report of history) {
    const used = usedRange(report, bates);
    if (!used) continue;
    const low = used[0] > start ? used[0] : start;
    const high = used[1] < end ? used[1] : end;
    if (low > high) continue;
    found.push({
      first: batesLabel(bates, Number(low)),
      last: batesLabel(bates, Number(high)),
      created: report.created,
    });
  }
  return found;
}

// "DOC000100–DOC000146 were already produced on 14 Dec".
export function overlapText(overlap: Overlap, today: Date): string {
  const on = producedOn(overlap.created, today);
  if (overlap.first === overlap.last) return `${overlap.first} was already produced on ${on}`;
  return `${overlap.first}\u2013${overlap.last} were already produced on ${on}`;
}
