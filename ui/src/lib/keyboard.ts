// The window's keyboard map: which action a key-down asks for, given where
// it went and whether a dialog is open.

export type KeyAction =
  | 'add'
  | 'produce'
  | 'find'
  | 'zoom-in'
  | 'zoom-out'
  | 'undo'
  | 'redo'
  | 'move-up'
  | 'move-down'
  | 'tool-box'
  | 'tool-word'
  | 'tab-find'
  | 'tab-bates'
  | 'tab-marks'
  | 'previous'
  | 'next'
  | 'keys'
  | 'history'
  | 'delete'
  | 'deselect'
  | 'hit-next'
  | 'hit-previous'
  | 'hit-undecided'
  | 'hit-accept'
  | 'hit-reject'
  | 'hit-flip'
  | 'group-accept'
  | 'group-reject'
  | 'page-down'
  | 'page-up';

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  // Typing goes into a text field, which keeps its own undo.
  inField: boolean;
  // A list to choose from, which takes letters to pick an entry.
  inChoice?: boolean;
  // A button or switch outside the hit list, which Space presses.
  onControl?: boolean;
  // Somewhere in the list of hits, where the arrow keys walk the hits.
  inHitList?: boolean;
  // In the side panel, which Page Down scrolls by itself.
  inSidePanel?: boolean;
}

// What the key may act on besides the press itself.
export interface KeyScene {
  dialogOpen: boolean;
  // A mark is selected.
  hasSelection: boolean;
  // The selected mark is a hit, which the review keys act on.
  hasHit?: boolean;
}

export interface KeyDecision {
  action: KeyAction | null;
  preventDefault: boolean;
}

const NONE: KeyDecision = { action: null, preventDefault: false };

// Letters that walk and decide on the hits; with Shift, A and X decide on
// the focused hit's whole group.
const reviewKeys: Record<string, KeyAction> = {
  j: 'hit-next',
  k: 'hit-previous',
  n: 'hit-undecided',
  a: 'hit-accept',
  x: 'hit-reject',
};

export function decideKey(press: KeyPress, { dialogOpen, hasSelection, hasHit = false }: KeyScene): KeyDecision {
  const ctrl = press.ctrlKey || press.metaKey;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  if (ctrl && key === 'o') return { action: 'add', preventDefault: true };
  if (ctrl && key === 'Enter') return { action: 'produce', preventDefault: true };
  if (dialogOpen) return NONE;
  if (ctrl && key === 'f') return { action: 'find', preventDefault: true };
  if (ctrl && (key === '=' || key === '+')) return { action: 'zoom-in', preventDefault: true };
  if (ctrl && key === '-') return { action: 'zoom-out', preventDefault: true };
  if (press.inField) return NONE;
  // Shift turns undo into redo, as Ctrl+Y is; it must never undo further.
  if (ctrl && key === 'z') return { action: press.shiftKey ? 'redo' : 'undo', preventDefault: true };
  if (ctrl && key === 'y') return { action: 'redo', preventDefault: true };
  if (press.altKey && key === 'ArrowUp') return { action: 'move-up', preventDefault: true };
  if (press.altKey && key === 'ArrowDown') return { action: 'move-down', preventDefault: true };
  if (ctrl || press.altKey || press.inChoice) return NONE;
  // Page Down and Up page through the document wherever the focus is,
  // unless it is in the side panel, which they scroll.
  if ((key === 'PageDown' || key === 'PageUp') && !press.inSidePanel && !press.shiftKey) {
    return { action: key === 'PageDown' ? 'page-down' : 'page-up', preventDefault: true };
  }
  if (press.inHitList && (key === 'ArrowDown' || key === 'ArrowUp')) {
    return { action: key === 'ArrowDown' ? 'hit-next' : 'hit-previous', preventDefault: true };
  }
  if (key === ' ') {
    // Space presses the button in focus, unless that is a hit's own.
    if (!hasHit || (press.onControl && !press.inHitList)) return NONE;
    return { action: 'hit-flip', preventDefault: true };
  }
  if (press.shiftKey && (key === 'a' || key === 'x')) {
    return { action: key === 'a' ? 'group-accept' : 'group-reject', preventDefault: false };
  }
  if (reviewKeys[key] && !press.shiftKey) return { action: reviewKeys[key], preventDefault: false };
  const plain: Record<string, KeyAction> = {
    b: 'tool-box',
    w: 'tool-word',
    '1': 'tab-find',
    '2': 'tab-bates',
    '3': 'tab-marks',
    '[': 'previous',
    ']': 'next',
    '?': 'keys',
    h: 'history',
    Escape: 'deselect',
  };
  if (key === 'Delete' || key === 'Backspace') {
    return { action: hasSelection ? 'delete' : null, preventDefault: false };
  }
  return { action: plain[key] ?? null, preventDefault: false };
}

// Inputs that take no typing: Ctrl+Z on them is the window's undo.
const NOT_TYPED = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image']);

export function isField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return !NOT_TYPED.has(target.type);
  return target.tagName === 'TEXTAREA' || target.isContentEditable;
}

export function isChoice(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && target.tagName === 'SELECT';
}

export function isControl(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return NOT_TYPED.has(target.type);
  return target.tagName === 'BUTTON' || target.tagName === 'A' || target.tagName === 'SUMMARY';
}

export function isInSidePanel(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('.side') !== null;
}

// Where the hits are listed; see HitRow and RedactTab.
export function isInHitList(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('.group[data-kind]') !== null;
}
