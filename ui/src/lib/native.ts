import { inShell, listen, post } from './bridge';
import type { ProgressEvent } from './types';

// Native services of the desktop shell. Outside it the pickers answer fixed
// demo paths and the rest does nothing, so the page can be looked at in a
// plain browser.

async function native<T>(service: string, args: object = {}): Promise<T> {
  const response = await post(`native/${service}`, args);
  return (await response.json()) as T;
}

export async function pickPdfs(): Promise<string[]> {
  if (!inShell()) return ['/demo/Contract.pdf', '/demo/Invoice.pdf'];
  return native<string[]>('pick_pdfs');
}

export async function pickFolder(): Promise<string | null> {
  if (!inShell()) return '/demo/Productions';
  return native<string | null>('pick_folder');
}

export async function revealInFolder(path: string): Promise<void> {
  if (inShell()) await native<null>('reveal_in_folder', { path });
}

export async function openInSystem(path: string): Promise<void> {
  if (inShell()) await native<null>('open_in_system', { path });
}

// A review file to open, or the file to save the review as (the picker
// offers the review extension and asks before replacing a file).
export async function pickReviewFile(purpose: 'open' | 'save'): Promise<string | null> {
  if (!inShell()) return purpose === 'open' ? '/demo/Matter.quillmarch' : '/demo/Saved.quillmarch';
  return native<string | null>('pick_review_file', { purpose });
}

// The PDF paths the program was started with, once.
export async function launchFiles(): Promise<string[]> {
  if (!inShell()) return [];
  return native<string[]>('launch_files');
}

export function onFileDrop(
  onDrop: (paths: string[]) => void,
  onHover: (hovering: boolean) => void,
): () => void {
  const stopDrop = listen('file-drop', (payload) => onDrop(payload as string[]));
  const stopHover = listen('file-hover', (payload) => onHover(payload as boolean));
  return () => {
    stopDrop();
    stopHover();
  };
}

export function onProduceProgress(handler: (event: ProgressEvent) => void): () => void {
  return listen('produce-progress', (payload) => handler(payload as ProgressEvent));
}

// The window is about to close: the last chance to send what must be kept.
export function onWindowClosing(handler: () => void): () => void {
  return listen('window-closing', () => handler());
}
