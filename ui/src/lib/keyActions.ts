// Carries out what a key of the window asks for (see keyboard.ts for which
// key asks for what).
import { tick } from 'svelte';
import type { PageFrame } from './frame.svelte';
import { decideKey, isChoice, isControl, isField, isInHitList, isInSidePanel, type KeyAction } from './keyboard';
import { zoomIn, zoomOut } from './geometry';
import type { Workspace } from './workspace.svelte';

export interface KeyTarget {
  ws: Workspace;
  frame: PageFrame;
  addFiles(): Promise<void>;
  termsField(): HTMLTextAreaElement | undefined;
  // The detection kinds in the order the hit list groups them.
  kinds?: () => readonly string[];
}

// Focus that was in the hit list stays there, on the row of the hit now
// focused, once the list has scrolled it into sight and drawn it.
function keepFocusOnRow(id: number): void {
  let tries = 0;
  const look = () => {
    const button = document.querySelector<HTMLElement>(`.hit-row[data-mark="${id}"] button.hit`);
    if (button) button.focus({ preventScroll: true });
    else if (++tries < 10) requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// Scrolls the pages by most of a screenful, keeping a line of the last in view.
function pageThrough(direction: number): void {
  const pages = document.querySelector<HTMLElement>('.viewer .scroll');
  if (pages) pages.scrollBy({ top: direction * pages.clientHeight * 0.9 });
}

export function runKeyAction(action: KeyAction, { ws, frame, addFiles, termsField, kinds }: KeyTarget): unknown {
  const { documents, view, undoRedo, hits } = ws;
  const order = kinds?.() ?? [];
  switch (action) {
    case 'hit-next':
    case 'hit-previous':
      return hits.step(action === 'hit-next' ? 1 : -1, order);
    case 'hit-undecided':
      return hits.nextUndecided(order);
    case 'hit-accept':
      return hits.decide(true);
    case 'hit-reject':
      return hits.decide(false);
    case 'hit-flip':
      return hits.decide('flip');
    case 'group-accept':
      return hits.decideGroup(true);
    case 'group-reject':
      return hits.decideGroup(false);
    case 'page-down':
    case 'page-up':
      return pageThrough(action === 'page-down' ? 1 : -1);
    case 'add':
      return addFiles();
    case 'produce':
      if (documents.list.length > 0) frame.dialog = 'produce';
      return;
    case 'find':
      frame.tab = 'find';
      return tick().then(() => termsField()?.focus());
    case 'zoom-in':
      frame.zoom = zoomIn(frame.zoom);
      return;
    case 'zoom-out':
      frame.zoom = zoomOut(frame.zoom);
      return;
    case 'undo':
      return undoRedo.undo();
    case 'redo':
      return undoRedo.redo();
    case 'move-up':
      return documents.move(documents.current, documents.current - 1);
    case 'move-down':
      return documents.move(documents.current, documents.current + 1);
    case 'tool-box':
      view.tool = 'box';
      return;
    case 'tool-word':
      view.tool = 'word';
      return;
    case 'tab-find':
      frame.tab = 'find';
      return;
    case 'tab-bates':
      frame.tab = 'bates';
      return;
    case 'tab-marks':
      frame.tab = 'marks';
      return;
    case 'previous':
      if (documents.current > 0) documents.current -= 1;
      return;
    case 'next':
      if (documents.current < documents.list.length - 1) documents.current += 1;
      return;
    case 'keys':
      frame.dialog = 'keys';
      return;
    case 'history':
      frame.dialog = 'history';
      return;
    case 'delete':
      if (view.selected !== null) ws.marks.remove(view.selected);
      return;
    case 'deselect':
      view.selected = null;
      return;
  }
}

export function onWindowKey(event: KeyboardEvent, target: KeyTarget): void {
  const inHitList = isInHitList(event.target);
  const decision = decideKey(
    {
      key: event.key,
      ctrlKey: event.ctrlKey,
      metaKey: event.metaKey,
      altKey: event.altKey,
      shiftKey: event.shiftKey,
      inField: isField(event.target),
      inChoice: isChoice(event.target),
      onControl: isControl(event.target),
      inHitList,
      inSidePanel: isInSidePanel(event.target),
    },
    {
      dialogOpen: target.frame.dialog !== 'none',
      hasSelection: target.ws.view.selected !== null,
      hasHit: target.ws.hits.focused() !== undefined,
    },
  );
  if (decision.preventDefault) event.preventDefault();
  if (!decision.action) return;
  const outcome = runKeyAction(decision.action, target);
  if (inHitList && (decision.action === 'hit-next' || decision.action === 'hit-previous')) {
    const hit = outcome as { id: number } | undefined;
    if (hit) keepFocusOnRow(hit.id);
  }
}
