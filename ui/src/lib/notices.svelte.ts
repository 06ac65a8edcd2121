// What the page tells the user besides its views: the latest failure, in
// the words of whoever reported it, and a note about something done for
// them, which may offer to take another way instead.
import { errorText } from './messages';

export interface Note {
  text: string;
  action?: { label: string; run: () => unknown };
}

export class Notices {
  error = $state<string | null>(null);
  // A message that stays until dismissed, as a refused file's does: the
  // user may be looking elsewhere when it comes.
  lasting = $state<string | null>(null);
  note = $state.raw<Note | null>(null);

  fail(error: unknown): void {
    this.error = errorText(error);
  }

  // Takes the way the note offers instead; the note has done its work.
  act(): unknown {
    const action = this.note?.action;
    this.note = null;
    return action?.run();
  }

  keep(message: string): void {
    this.error = message;
    this.lasting = message;
  }
}
