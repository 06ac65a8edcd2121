// Preferences kept in the web view's local storage, each under its key as
// JSON text, read over their defaults so a missing field keeps its default.

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function browserStorage(): KeyValueStore | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function loadPref<T extends object>(storage: KeyValueStore | null, key: string, defaults: T): T {
  let stored: unknown = {};
  try {
    const text = storage?.getItem(key);
    if (text != null) stored = JSON.parse(text);
  } catch {
    return { ...defaults };
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return { ...defaults };
  return { ...defaults, ...(stored as Partial<T>) };
}

export function savePref(storage: KeyValueStore | null, key: string, value: unknown): void {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // storage full or refused: the preference lasts for this session only
  }
}
