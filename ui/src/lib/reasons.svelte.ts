// The reasons a redaction, a withheld document or a withheld page is given:
// the built-in sets of the wire contract and the user's own codes, which the
// backend keeps in the state file.
import { api } from './api';
import {
  REASON_CODE_LIMIT,
  REASON_DESCRIPTION_LIMIT,
  reasonSets,
  type ReasonCode,
  type ReasonSet,
} from './wire';

export type { ReasonCode };

export interface ReasonsBackend {
  setReasonCodes(codes: ReasonCode[]): Promise<ReasonCode[]>;
}

export const desktopReasons: ReasonsBackend = { setReasonCodes: api.setReasonCodes };

// A box's label when the user picked no reason: not a code, so it has no
// description in the logs.
export const NO_REASON = 'Redacted';

export const OWN_SET = 'own';

export class Reasons {
  own = $state.raw<readonly ReasonCode[]>([]);
  // Every set the page offers, the user's own codes last.
  sets = $derived<readonly ReasonSet[]>(
    this.own.length === 0
      ? reasonSets
      : [
          ...reasonSets,
          {
            set: OWN_SET,
            label: 'Your codes',
            privilege: false,
            codes: this.own.map(({ code, description }) => ({ code, description })),
          },
        ],
  );

  constructor(private backend: ReasonsBackend = desktopReasons) {}

  find(code: string): { code: string; description: string; privilege: boolean } | undefined {
    for (const set of reasonSets) {
      const found = set.codes.find((c) => c.code === code);
      if (found) return { ...found, privilege: set.privilege };
    }
    const mine = this.own.find((c) => c.code === code);
    return mine ? { code: mine.code, description: mine.description, privilege: mine.privilege === true } : undefined;
  }

  // Why the code cannot be added, or '' when it can.
  problem(code: string, description: string, replacing?: string): string {
    const trimmed = code.trim();
    if (trimmed === '') return 'A code needs at least one character.';
    if ([...trimmed].length > REASON_CODE_LIMIT) return `A code has at most ${REASON_CODE_LIMIT} characters.`;
    if ([...description].length > REASON_DESCRIPTION_LIMIT) {
      return `A description has at most ${REASON_DESCRIPTION_LIMIT} characters.`;
    }
    if (reasonSets.some((s) => s.codes.some((c) => c.code === trimmed))) return `${trimmed} is a built-in code.`;
    if (trimmed !== replacing && this.own.some((c) => c.code === trimmed)) return `${trimmed} is one of your codes already.`;
    return '';
  }

  // Adds a code, or replaces the one named `replacing`; answers why it
  // cannot, or ''.
  async put(entry: ReasonCode, replacing?: string): Promise<string> {
    const code = entry.code.trim();
    const problem = this.problem(code, entry.description, replacing);
    if (problem) return problem;
    const next = { code, description: entry.description.trim(), privilege: entry.privilege === true };
    const at = replacing === undefined ? -1 : this.own.findIndex((c) => c.code === replacing);
    const own = [...this.own];
    if (at >= 0) own[at] = next;
    else own.push(next);
    return this.#store(own);
  }

  async remove(code: string): Promise<string> {
    return this.#store(this.own.filter((c) => c.code !== code));
  }

  async #store(own: ReasonCode[]): Promise<string> {
    const before = this.own;
    this.own = own;
    try {
      this.own = await this.backend.setReasonCodes(own);
      return '';
    } catch (error) {
      this.own = before;
      return error instanceof Error ? error.message : String(error);
    }
  }
}
