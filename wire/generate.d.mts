// The generator's functions as the page's build and tests call them.
export const contractPath: string;
export function readContract(path?: string): Contract;
export function checkContract(contract: Contract): Contract;
export function typescriptModule(contract: Contract): string;
export function cppHeader(contract: Contract): string;
export function writeIfChanged(path: string, text: string): boolean;

export interface Contract {
  bates: {
    number_rules: Record<
      string,
      { type: string; min: number; max: number; fallback: number; whole: boolean; zero_is_empty: boolean }
    >;
    text_limits: Record<string, number>;
    positions: string[];
    defaults: Record<string, unknown>;
  };
  kinds: { scan: { kind: string; label: string; default: boolean }[]; search_term: { kind: string; label: string } };
  mark_sources: { names: string[] };
  errors: { kinds: string[]; cancelled_message: string };
  records: Record<string, Record<string, string>>;
}
