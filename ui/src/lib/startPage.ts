// What the page starts once it is shown, and stops when it goes: the
// backend's settings and history, the review kept on disk, the files the
// program was started with or that are dropped on it, and the window width.
import type { AppSettings } from './appSettings.svelte';
import { NARROW_WINDOW, type PageFrame } from './frame.svelte';
import { launchFiles, onFileDrop, onWindowClosing } from './native';
import type { FileOpening } from './opening';
import type { ReviewKeeper } from './reviewKeeper.svelte';
import type { Workspace } from './workspace.svelte';

export interface PageParts {
  ws: Workspace;
  keeper: ReviewKeeper;
  settings: AppSettings;
  frame: PageFrame;
  opening: FileOpening;
}

// Answers the function that stops it all.
export function startPage({ ws, keeper, settings, frame, opening }: PageParts): () => void {
  void settings.load(ws.ocr, ws.notices, ws.reasons);
  void ws.output.load();
  const stopKeeping = keeper.watch();
  const stopReading = ws.ocr.watch();
  void keeper.loadRecent();
  // The last changes go to disk before the page goes, not a second later.
  const keepNow = () => void keeper.flush();
  const keepWhenHidden = () => document.visibilityState === 'hidden' && keepNow();
  addEventListener('pagehide', keepNow);
  addEventListener('beforeunload', keepNow);
  document.addEventListener('visibilitychange', keepWhenHidden);
  const stopClosing = onWindowClosing(() => keeper.flush());
  // Files given at start join the review kept from the last run, so that
  // review is looked for first.
  keeper
    .lookForReview()
    .then(() => launchFiles())
    .then((paths) => opening.launched(paths))
    .catch((error) => ws.notices.fail(error));
  const stopDrops = onFileDrop(
    (paths) => opening.drop(paths),
    (hovering) => (frame.dragging = hovering),
  );
  const narrowQuery = matchMedia(NARROW_WINDOW);
  const follow = () => frame.fitWidth(narrowQuery.matches);
  follow();
  narrowQuery.addEventListener('change', follow);
  return () => {
    stopKeeping();
    stopReading();
    stopClosing();
    removeEventListener('pagehide', keepNow);
    removeEventListener('beforeunload', keepNow);
    document.removeEventListener('visibilitychange', keepWhenHidden);
    stopDrops();
    narrowQuery.removeEventListener('change', follow);
  };
}
