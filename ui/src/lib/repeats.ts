// Strings a production boxes in one place and leaves readable in another:
// the backend refuses such a job until each is boxed too or the job says
// they are meant. Here they are told and turned into marks.
import type { Rect, Repeat } from './types';

// A document of the job as the dialog knows it, in the job's order.
export interface NamedDoc {
  name: string;
}

// "123-45-6789 is redacted on page 1 of twice.pdf but not on page 2", as
// the backend's refusal says it.
export function repeatText(repeat: Repeat, docs: readonly NamedDoc[]): string {
  const name = (doc: number) => docs[doc]?.name ?? `document ${doc + 1}`;
  const head = `${repeat.text} is redacted on page ${repeat.page + 1} of ${name(repeat.doc)} but not `;
  if (repeat.at_doc === repeat.doc && repeat.at_page === repeat.page) return head + 'at another place on that page';
  const other = repeat.at_doc === repeat.doc ? '' : ` of ${name(repeat.at_doc)}`;
  return `${head}on page ${repeat.at_page + 1}${other}`;
}

// One line per page that leaves a string readable, with how often when it
// does so more than once, in the order of the places.
export function repeatLines(repeats: readonly Repeat[], docs: readonly NamedDoc[]): string[] {
  const times = new Map<string, number>();
  for (const repeat of repeats) {
    const line = repeatText(repeat, docs);
    times.set(line, (times.get(line) ?? 0) + 1);
  }
  return [...times].map(([line, n]) => (n > 1 ? `${line} (${n} times)` : line));
}

// A mark to add for each place: its document, page, rectangles and text.
export interface RepeatMark {
  doc: number;
  page: number;
  rects: Rect[];
  text: string;
}

export function repeatMarks(repeats: readonly Repeat[]): RepeatMark[] {
  return repeats
    .filter((r) => r.rects.length > 0)
    .map((r) => ({ doc: r.at_doc, page: r.at_page, rects: r.rects.map((rect) => ({ ...rect })), text: r.text }));
}
