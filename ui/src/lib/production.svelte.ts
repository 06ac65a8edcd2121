// One run of the Produce dialog: asked for, running, stopping, and how it
// ended. The dialog shows these states; the workspace supplies the job.
import { CommandError, isCancelled } from './commandError';
import { aboutFile, errorText } from './messages';
import type { Job, ProgressEvent, Report, Repeat } from './types';

export type ProductionPhase = 'confirm' | 'running' | 'stopping' | 'cancelled' | 'done';

export interface ProductionBackend {
  produce(job: Job): Promise<Report>;
  // Where the job leaves readable what it boxes elsewhere.
  findRepeats(job: Job): Promise<Repeat[]>;
  cancel(): Promise<unknown>;
  onProgress(handler: (event: ProgressEvent) => void): () => void;
}

// A document of the job as the dialog knows it, in the job's order.
export interface ProducedDoc {
  path: string;
  name: string;
}

export class Production {
  phase = $state<ProductionPhase>('confirm');
  progress = $state.raw<ProgressEvent | null>(null);
  report = $state.raw<Report | null>(null);
  error = $state('');
  // What a refused job boxes in one place and leaves readable in another,
  // for the user to box too or to produce anyway.
  repeats = $state.raw<readonly Repeat[]>([]);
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
    this.repeats = [];
    this.progress = null;
    const stop = this.backend.onProgress((event) => (this.progress = event));
    try {
      const report = await this.backend.produce(job);
      this.report = report;
      this.phase = 'done';
      this.error = ''; // a stop that could not be made no longer matters
      return report;
    } catch (error) {
      // Only a stop the user asked for reads as cancelled; any other
      // failure (also one racing the request) is shown as it is.
      if (this.#stopAsked && isCancelled(error)) {
        this.phase = 'cancelled';
      } else if (error instanceof CommandError && error.kind === 'unredacted_repeats') {
        this.phase = 'confirm';
        await this.#listRepeats(job, error, docs);
      } else {
        this.error = messageAbout(error, docs);
        this.phase = 'confirm';
      }
      return null;
    } finally {
      stop();
    }
  }

  // The places the refusal is about, or its message when they cannot be listed.
  async #listRepeats(job: Job, refusal: CommandError, docs: readonly ProducedDoc[]): Promise<void> {
    try {
      const repeats = await this.backend.findRepeats(job);
      if (repeats.length > 0) {
        this.repeats = repeats;
        return;
      }
    } catch {
      // the refusal's own message says what it is about
    }
    this.error = messageAbout(refusal, docs);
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
}

// The document a failure is about, by its index in the job or else by its
// file's path.
function failedDoc(error: CommandError, docs: readonly ProducedDoc[]): ProducedDoc | undefined {
  if (error.doc !== undefined) {
    const doc = docs[error.doc];
    if (doc && (error.path === undefined || error.path === doc.path)) return doc;
  }
  return error.path === undefined ? undefined : docs.find((d) => d.path === error.path);
}

// A failed production's message, naming the document it is about (once)
// so the user knows which of several files to look at.
function messageAbout(error: unknown, docs: readonly ProducedDoc[]): string {
  const message = errorText(error);
  const doc = error instanceof CommandError ? failedDoc(error, docs) : undefined;
  return doc ? aboutFile(doc.name, message) : message;
}
