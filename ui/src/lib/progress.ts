import type { ProgressEvent } from './types';

// The share of the bar filled: pages finished of all pages, 2 % before the first event.
export function progressShare(event: ProgressEvent | null): number {
  if (!event || event.pages <= 0) return 0.02;
  return Math.min(1, event.page / event.pages);
}

export function progressLine(event: ProgressEvent | null): string {
  if (!event) return 'Starting…';
  return `File ${event.file + 1} of ${event.files} · page ${event.page} of ${event.pages}`;
}

export function isChecking(event: ProgressEvent | null): boolean {
  return event?.phase === 'check';
}

// The check's own bar: pages checked of all pages to check.
export function checkShare(event: ProgressEvent | null): number {
  if (!event || !isChecking(event) || !event.check_pages) return 0.02;
  return Math.max(0.02, Math.min(1, (event.checked_pages ?? 0) / event.check_pages));
}

// "Checking produced files: 3 of 8", the file under way counted, as the
// page line counts its file.
export function checkLine(event: ProgressEvent): string {
  const files = event.files;
  const current = Math.min((event.checked ?? 0) + 1, files);
  return `Checking produced files: ${current} of ${files}`;
}

export function lastSegment(path: string): string {
  const parts = path.split('/').filter((p) => p !== '');
  return parts.at(-1) ?? path;
}
