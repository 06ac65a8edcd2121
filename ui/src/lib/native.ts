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

declare global {
  interface Window {
    // Called by the shell as the window closes; it waits for the promise.
    __quillmarchClosing?: () => Promise<void>;
  }
}

type ClosingHandler = () => Promise<void> | void;
const closingHandlers = new Set<ClosingHandler>();

// Runs every closing handler; settles once all have, whether or not they
// succeeded, so the shell never waits on one that failed.
async function windowClosing(): Promise<void> {
  await Promise.allSettled([...closingHandlers].map(async (handler) => handler()));
}

// The window is about to close: the last chance to send what must be kept.
// The shell serves the page's review saves until every handler's promise
// has settled, and then no call at all.
export function onWindowClosing(handler: ClosingHandler): () => void {
  if (!inShell()) return () => {};
  closingHandlers.add(handler);
  window.__quillmarchClosing = windowClosing;
  return () => {
    closingHandlers.delete(handler);
  };
}
