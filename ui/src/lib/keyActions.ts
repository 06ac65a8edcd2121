// Carries out what a key of the window asks for (see keyboard.ts for which
// key asks for what).
import { tick } from 'svelte';
import type { PageFrame } from './frame.svelte';
import { decideKey, isField, type KeyAction } from './keyboard';
import { zoomIn, zoomOut } from './geometry';
import type { Workspace } from './workspace.svelte';

export interface KeyTarget {
  ws: Workspace;
  frame: PageFrame;
  addFiles(): Promise<void>;
  termsField(): HTMLTextAreaElement | undefined;
}

export function runKeyAction(action: KeyAction, { ws, frame, addFiles, termsField }: KeyTarget): unknown {
  const { documents, view, undoRedo } = ws;
  switch (action) {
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
  const decision = decideKey(
    {
      key: event.key,
      ctrlKey: event.ctrlKey,
      metaKey: event.metaKey,
      altKey: event.altKey,
      shiftKey: event.shiftKey,
      inField: isField(event.target),
    },
    target.frame.dialog !== 'none',
    target.ws.view.selected !== null,
  );
  if (decision.preventDefault) event.preventDefault();
  if (decision.action) runKeyAction(decision.action, target);
}
