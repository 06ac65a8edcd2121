// A backend command's failure as the page receives it: what kind of
// failure it is, its message, and the document, file and page it is about
// when the backend knows them.
import { errorKinds, type CommandFailure, type ErrorKind } from './wire';

export class CommandError extends Error {
  readonly kind: ErrorKind;
  readonly doc?: number; // index of the document in the job's docs
  readonly path?: string;
  readonly page?: number; // 0-based

  constructor(failure: CommandFailure) {
    super(failure.message);
    this.name = 'CommandError';
    this.kind = failure.kind;
    if (failure.doc !== undefined) this.doc = failure.doc;
    if (failure.path !== undefined) this.path = failure.path;
    if (failure.page !== undefined) this.page = failure.page;
  }
}

function isErrorKind(value: unknown): value is ErrorKind {
  return errorKinds.some((kind) => kind === value);
}

function isIndex(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;
}

// The failure in a failed call's body. The body is {"kind", "message"} with
// "doc", "path" and "page" when known; a body that is only the message as a
// JSON string, or no JSON at all, is a failure of kind "internal" with that
// text. A kind this page does not know is "internal" too, and members of
// the wrong type are left out rather than trusted.
export function commandErrorOf(status: number, body: string): CommandError {
  let parsed: unknown = body;
  try {
    parsed = JSON.parse(body);
  } catch {
    // not JSON: the text as it is
  }
  // A failure always says something, even when its body is empty.
  const said = (text: string) => (text.trim() === '' ? `The call failed (status ${status}).` : text);
  const fallback = said(body);
  if (typeof parsed === 'string') return new CommandError({ kind: 'internal', message: said(parsed) });
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    return new CommandError({ kind: 'internal', message: fallback });
  }
  const record = parsed as Record<string, unknown>;
  const failure: CommandFailure = {
    kind: isErrorKind(record.kind) ? record.kind : 'internal',
    message: typeof record.message === 'string' ? said(record.message) : fallback,
  };
  if (isIndex(record.doc)) failure.doc = record.doc;
  if (typeof record.path === 'string') failure.path = record.path;
  if (isIndex(record.page)) failure.page = record.page;
  return new CommandError(failure);
}

export function isCancelled(error: unknown): boolean {
  return error instanceof CommandError && error.kind === 'cancelled';
}
