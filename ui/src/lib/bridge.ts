// The page's single path to the desktop shell: backend commands travel as
// POSTs on the ipc scheme, native services under its "native/" path, and
// events arrive through a function the shell calls.
import { commandErrorOf } from './commandError';

export const OUTSIDE_SHELL = 'Quillmarch must run as the desktop app.';

declare global {
  interface Window {
    // Set by the shell before the page's own scripts run.
    __quillmarchShell?: { ipc: string };
    __quillmarchEvent?: (name: string, payload: unknown) => void;
  }
}

export function inShell(): boolean {
  return typeof window !== 'undefined' && window.__quillmarchShell !== undefined;
}

// Sends a POST to the shell and answers the response. A failed call
// rejects with a CommandError made from its body.
export async function post(path: string, body: unknown): Promise<Response> {
  const shell = window.__quillmarchShell;
  if (!shell) throw new Error(OUTSIDE_SHELL);
  const response = await fetch(`${shell.ipc}/${path}`, {
    method: 'POST',
    // A plain-text body keeps the request simple: no preflight is needed.
    headers: { 'Content-Type': 'text/plain;charset=UTF-8' },
    body: JSON.stringify(body ?? {}),
  });
  if (!response.ok) throw commandErrorOf(response.status, await response.text());
  return response;
}

type Listener = (payload: unknown) => void;
const listeners = new Map<string, Set<Listener>>();

// Subscribes to a shell event; answers the unsubscribe function.
export function listen(name: string, listener: Listener): () => void {
  if (!inShell()) return () => {};
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  set.add(listener);
  return () => set.delete(listener);
}

if (typeof window !== 'undefined') {
  window.__quillmarchEvent = (name, payload) => {
    for (const listener of listeners.get(name) ?? []) {
      try {
        listener(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };
}
