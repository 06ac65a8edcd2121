// Messages the page composes around the backend's own words.

// Whether a message already starts with the file's name, as the backend
// writes it: "{name}: …", "{name}, page 3: …" or "{name} changed …".
export function namesFile(name: string, message: string): boolean {
  if (name === '' || !message.startsWith(name)) return false;
  return /^[:, ]/u.test(message.slice(name.length));
}

// A message about one file of several, so the user knows which one it was;
// the name is never written twice.
export function aboutFile(name: string, message: string): string {
  return namesFile(name, message) ? message : `${name}: ${message}`;
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
