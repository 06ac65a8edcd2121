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

export function lastSegment(path: string): string {
  const parts = path.split('/').filter((p) => p !== '');
  return parts.at(-1) ?? path;
}
