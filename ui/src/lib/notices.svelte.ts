// The message the error bar shows: the latest failure, in the words of
// whoever reported it.
import { errorText } from './messages';

export class Notices {
  error = $state<string | null>(null);

  fail(error: unknown): void {
    this.error = errorText(error);
  }
}
