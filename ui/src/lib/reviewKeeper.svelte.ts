// Keeps the review on disk while the user works: offers the last one at
// start, saves about a second after each change, and follows a file the
// user names for it. A new review never silently replaces the one kept
// beside the settings: its first save keeps that one among the recent
// reviews, which the start screen offers to reopen.
import { untrack } from 'svelte';
import { api } from './api';
import { errorText } from './messages';
import { pickReviewFile } from './native';
import {
  clearReview,
  isNamedReview,
  restoreReview,
  reviewOf,
  type LoadedReview,
  type RecentReview,
  type ReviewRecord,
  type SavedReview,
} from './review';
import type { Workspace } from './workspace.svelte';

export interface ReviewBackend {
  // The review saves go to now (path absent), or the one in `path`; null
  // when there is none.
  loadReview(path?: string): Promise<LoadedReview | null>;
  // `path` '' is the review kept beside the settings, else a named file;
  // `startNew` keeps the review that file held among the recent ones first.
  saveReview(review: ReviewRecord, path: string, startNew?: boolean): Promise<SavedReview>;
  recentReviews(): Promise<RecentReview[]>;
  pickReviewFile(purpose: 'open' | 'save'): Promise<string | null>;
}

export const desktopReviews: ReviewBackend = {
  loadReview: api.loadReview,
  saveReview: api.saveReview,
  recentReviews: api.recentReviews,
  pickReviewFile,
};

export const AUTOSAVE_DELAY_MS = 1000;

// Deciding: the last review is on offer and nothing has been changed, so
// nothing is written. Keeping: every change is saved to `target`.
type Mode = 'deciding' | 'keeping';

export class ReviewKeeper {
  // The last review, while the start screen offers to continue it.
  offered = $state.raw<LoadedReview | null>(null);
  looking = $state(true);
  // Where saves go: '' for the review beside the settings, else a named file.
  target = $state('');
  saved = $state.raw<SavedReview | null>(null);
  saveError = $state('');
  // Reviews that new ones replaced, newest first.
  recent = $state.raw<RecentReview[]>([]);

  #mode: Mode = 'deciding';
  // The next save replaces the review the file beside the settings holds:
  // the backend first keeps that one among the recent reviews.
  #fresh = false;
  #lastText = '';
  #timer: ReturnType<typeof setTimeout> | null = null;
  #saving: Promise<void> = Promise.resolve();

  constructor(
    private ws: Workspace,
    private backend: ReviewBackend = desktopReviews,
    private delayMs = AUTOSAVE_DELAY_MS,
  ) {
    this.#lastText = JSON.stringify(reviewOf(ws));
  }

  // Follows every change of the workspace that the review holds; answers
  // the function that stops following.
  watch(): () => void {
    let first = true;
    return $effect.root(() => {
      $effect(() => {
        reviewOf(this.ws); // reads everything a review holds
        if (first) {
          first = false;
          return;
        }
        untrack(() => this.#changed());
      });
    });
  }

  async lookForReview(): Promise<void> {
    try {
      const found = await this.backend.loadReview();
      // Files opened meanwhile started a new review.
      if (found && found.review.documents.length > 0 && this.#mode === 'deciding') {
        this.offered = found;
      }
    } catch (error) {
      this.ws.notices.fail(error);
    } finally {
      this.looking = false;
    }
  }

  async loadRecent(): Promise<void> {
    try {
      this.recent = await this.backend.recentReviews();
    } catch {
      this.recent = []; // the start screen simply offers none
    }
  }

  continueReview(): void {
    if (this.offered) this.#adopt(this.offered);
  }

  // The last review stays on disk until the first change of the new one,
  // which keeps it among the recent reviews.
  startNew(): void {
    this.#keep('');
    this.#fresh = true;
    this.offered = null;
  }

  // Puts a new review, which `fill` gives its first documents, in place of
  // the one in hand; that one is saved as it stands and kept among the
  // recent reviews.
  async replaceWithNew(fill: () => Promise<void>): Promise<void> {
    await this.flush();
    clearReview(this.ws);
    this.startNew();
    await fill();
    await this.flush();
  }

  // Reopens a review kept among the recent ones as the review in progress,
  // in place of the one in hand, which is kept among them in its turn.
  async openRecent(path: string): Promise<boolean> {
    try {
      await this.flush();
      const loaded = await this.backend.loadReview(path);
      if (!loaded) return false;
      this.#adopt(loaded);
      this.saved = null;
      this.startNew();
      this.#lastText = '';
      await this.flush();
      return true;
    } catch (error) {
      this.ws.notices.fail(error);
      return false;
    }
  }

  async saveAs(): Promise<void> {
    try {
      const path = await this.backend.pickReviewFile('save');
      if (!path) return;
      const before = { mode: this.#mode, target: this.target };
      this.#keep(path);
      this.#lastText = '';
      await this.flush();
      if (this.saveError) {
        // The file chosen cannot be written: saves go on where they went,
        // and the message, which names the file, says why.
        const why = this.saveError;
        this.#mode = before.mode;
        this.target = before.target;
        this.saveError = '';
        this.ws.notices.fail(why);
      }
    } catch (error) {
      this.ws.notices.fail(error);
    }
  }

  async open(): Promise<void> {
    try {
      const path = await this.backend.pickReviewFile('open');
      if (path) await this.openFile(path);
    } catch (error) {
      this.ws.notices.fail(error);
    }
  }

  // Opens a review file in place of the review in hand, which is saved
  // first. Answers whether it opened.
  async openFile(path: string): Promise<boolean> {
    try {
      await this.flush();
      const loaded = await this.backend.loadReview(path);
      if (loaded) this.#adopt(loaded);
      return loaded !== null;
    } catch (error) {
      this.ws.notices.fail(error);
      return false;
    }
  }

  // Saves now what a pending save would, after any save under way.
  flush(): Promise<void> {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    this.#saving = this.#saving.then(() => this.#save());
    return this.#saving;
  }

  #changed(): void {
    if (this.#mode === 'deciding') this.startNew();
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => void this.flush(), this.delayMs);
  }

  async #save(): Promise<void> {
    if (this.#mode !== 'keeping') return;
    const record = reviewOf(this.ws);
    const text = JSON.stringify(record);
    if (text === this.#lastText) return;
    try {
      const fresh = this.#fresh;
      this.saved = await this.backend.saveReview(record, this.target, fresh);
      this.#lastText = text;
      this.saveError = '';
      if (fresh) {
        this.#fresh = false;
        await this.loadRecent(); // the review replaced is among them now
      }
    } catch (error) {
      // Tried again with the next change; the header says it is not saved.
      this.saveError = errorText(error);
    }
  }

  #keep(target: string): void {
    this.#mode = 'keeping';
    this.target = target;
  }

  #adopt(loaded: LoadedReview): void {
    // Any review but the one the settings' file holds takes its place there
    // (a named one as a note naming it), which must first be kept.
    this.#fresh = loaded !== this.offered;
    restoreReview(this.ws, loaded);
    this.#keep(isNamedReview(loaded.path) ? loaded.path : '');
    this.saved = { path: loaded.path, saved: loaded.saved };
    this.offered = null;
    this.#lastText = JSON.stringify(reviewOf(this.ws));
  }
}
