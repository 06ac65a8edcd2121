// Where and how a production is written, and the productions made before:
// the output preferences, the folder productions go to, and the history.
import type { Notices } from './notices.svelte';
import { loadPref, savePref, type KeyValueStore } from './preferences';
import type { Report } from './types';
import { normaliseOutput, outputDefaults, type OutputPrefs } from './vocabulary';

export interface OutputBackend {
  outputRoot(): Promise<string>;
  setOutputRoot(path: string): Promise<string>;
  history(): Promise<Report[]>;
  forgetProduction(folder: string): Promise<Report[]>;
  pickFolder(): Promise<string | null>;
}

export class Output {
  prefs = $state<OutputPrefs>({ ...outputDefaults });
  // The folder productions are made in, as the backend has it.
  root = $state('');
  // Past productions, newest first.
  productions = $state<Report[]>([]);

  constructor(
    private backend: OutputBackend,
    private notices: Notices,
    private storage: KeyValueStore | null,
  ) {
    this.prefs = normaliseOutput(loadPref(storage, 'output', outputDefaults));
  }

  save(): void {
    savePref(this.storage, 'output', this.prefs);
  }

  async load(): Promise<void> {
    try {
      const [root, history] = await Promise.all([this.backend.outputRoot(), this.backend.history()]);
      this.root = root;
      this.productions = history;
    } catch (error) {
      this.notices.fail(error);
    }
  }

  // Answers whether a folder was chosen.
  async chooseRoot(): Promise<boolean> {
    try {
      const folder = await this.backend.pickFolder();
      if (!folder) return false;
      this.root = await this.backend.setOutputRoot(folder);
      return true;
    } catch (error) {
      this.notices.fail(error);
      return false;
    }
  }

  // Back to the backend's default folder.
  async resetRoot(): Promise<void> {
    try {
      this.root = await this.backend.setOutputRoot('');
    } catch (error) {
      this.notices.fail(error);
    }
  }

  // A production just made goes first, in place of any entry for its folder.
  record(report: Report): void {
    this.productions = [report, ...this.productions.filter((p) => p.folder !== report.folder)];
  }

  async forget(folder: string): Promise<void> {
    try {
      this.productions = await this.backend.forgetProduction(folder);
    } catch (error) {
      this.notices.fail(error);
    }
  }
}
