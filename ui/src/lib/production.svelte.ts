// One run of the Produce dialog: asked for, running, stopping, and how it
// ended. The dialog shows these states; the workspace supplies the job.
import { aboutFile, errorText, namesFile, PRODUCTION_CANCELLED } from './messages';
import type { DocInfo, Job, ProgressEvent, Report } from './types';

export type ProductionPhase = 'confirm' | 'running' | 'stopping' | 'cancelled' | 'done';

export interface ProductionBackend {
  produce(job: Job): Promise<Report>;
  cancel(): Promise<unknown>;
  docInfo(path: string): Promise<DocInfo>;
  onProgress(handler: (event: ProgressEvent) => void): () => void;
}

// A document of the job as the dialog knows it.
export interface ProducedDoc {
  path: string;
  name: string;
  sha256: string;
}

export class Production {
  phase = $state<ProductionPhase>('confirm');
  progress = $state.raw<ProgressEvent | null>(null);
  report = $state.raw<Report | null>(null);
  error = $state('');
  #stopAsked = false;

  constructor(private backend: ProductionBackend) {}

  get running(): boolean {
    return this.phase === 'running' || this.phase === 'stopping';
  }

  // Runs the job; answers the report when it was produced.
  async run(job: Job, docs: readonly ProducedDoc[]): Promise<Report | null> {
    if (this.running) return null;
    this.phase = 'running';
    this.#stopAsked = false;
    this.error = '';
    this.progress = null;
    const stop = this.backend.onProgress((event) => (this.progress = event));
    try {
      const report = await this.backend.produce(job);
      this.report = report;
      this.phase = 'done';
      this.error = ''; // a stop that could not be made no longer matters
      return report;
    } catch (error) {
      const message = errorText(error);
      // Only a stop the user asked for reads as cancelled; any other
      // failure (also one racing the request) is shown as it is.
      if (this.#stopAsked && message === PRODUCTION_CANCELLED) {
        this.phase = 'cancelled';
      } else {
        this.error = await this.#naming(message, docs);
        this.phase = 'confirm';
      }
      return null;
    } finally {
      stop();
    }
  }

  // Asks the running production to stop; it answers as cancelled once it
  // has taken its folder away.
  async cancel(): Promise<void> {
    if (this.phase !== 'running') return;
    this.phase = 'stopping';
    this.#stopAsked = true;
    try {
      await this.backend.cancel();
    } catch (error) {
      // Still running: say why it could not be stopped and let it finish.
      if (this.phase !== 'stopping') return;
      this.phase = 'running';
      this.#stopAsked = false;
      this.error = `The production could not be stopped: ${errorText(error)}`;
    }
  }

  // A failure that names no document may still be about one: of several,
  // the one that no longer opens as it did is the one meant.
  async #naming(message: string, docs: readonly ProducedDoc[]): Promise<string> {
    if (docs.some((d) => namesFile(d.name, message))) return message;
    for (const doc of docs) {
      const same = await this.backend.docInfo(doc.path).then(
        (info) => info.sha256 === doc.sha256,
        () => false,
      );
      if (!same) return aboutFile(doc.name, message);
    }
    return message;
  }
}
