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
  | 'deselect';

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  inField: boolean;
}

export interface KeyDecision {
  action: KeyAction | null;
  preventDefault: boolean;
}

const NONE: KeyDecision = { action: null, preventDefault: false };

export function decideKey(press: KeyPress, dialogOpen: boolean, hasSelection: boolean): KeyDecision {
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
  if (ctrl || press.altKey) return NONE;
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

export function isField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable;
}
