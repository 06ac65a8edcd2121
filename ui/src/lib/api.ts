import { OUTSIDE_SHELL, inShell, post } from './bridge';
import type { ReadingArgs } from './ocr.svelte';
import type { LoadedReview, RecentReview, ReviewRecord, SavedReview } from './review';
import type { Bates, DocInfo, Hit, Job, Report, Repeat, Settings, StampCover, Word } from './types';
import type { ReasonCode } from './wire';

// Sends one backend command; rejects with the CommandError it failed with.
export async function invokeCommand<T>(name: string, args: object = {}): Promise<T> {
  if (!inShell()) throw new Error(OUTSIDE_SHELL);
  const response = await post(name, args);
  return (await response.json()) as T;
}

async function pageImage(path: string, page: number, width: number): Promise<string> {
  const response = await post('page_image', { path, page, width });
  const bytes = await response.arrayBuffer();
  return URL.createObjectURL(new Blob([bytes], { type: 'image/jpeg' }));
}

export const api = {
  docInfo: (path: string) => invokeCommand<DocInfo>('doc_info', { path }),
  pageImage: (path: string, page: number, width: number) =>
    inShell() ? pageImage(path, page, width) : Promise.reject(new Error(OUTSIDE_SHELL)),
  pageWords: (path: string, page: number, reading?: ReadingArgs) =>
    invokeCommand<Word[]>('page_words', { path, page, ...reading }),
  // `names`: full names of people found in the set's other documents.
  scan: (path: string, kinds: string[], terms: string[], reading?: ReadingArgs, names: string[] = []) =>
    invokeCommand<Hit[]>('scan', {
      path,
      kinds,
      terms,
      ...reading,
      ...(names.length > 0 ? { names } : {}),
      court_rules: true,
    }),
  produce: (job: Job) => invokeCommand<Report>('produce', { job }),
  cancelProduction: () => invokeCommand<null>('cancel_production'),
  // Where the job leaves readable what it boxes elsewhere.
  findRepeats: (job: Job) => invokeCommand<Repeat[]>('find_repeats', { job }),
  outputRoot: () => invokeCommand<string>('output_root'),
  setOutputRoot: (path: string) => invokeCommand<string>('set_output_root', { path }),
  history: () => invokeCommand<Report[]>('history'),
  forgetProduction: (folder: string) => invokeCommand<Report[]>('forget_production', { folder }),
  // Without a path, the review saves go to now.
  loadReview: (path?: string) =>
    invokeCommand<LoadedReview | null>('load_review', path === undefined ? {} : { path }),
  // `startNew`: the review replaces the one kept beside the settings, which
  // is first kept among the recent reviews.
  saveReview: (review: ReviewRecord, path: string, startNew = false) =>
    invokeCommand<SavedReview>('save_review', { review, path, ...(startNew ? { start_new: true } : {}) }),
  recentReviews: () => invokeCommand<RecentReview[]>('recent_reviews'),
  samplePdf: () => invokeCommand<string>('sample_pdf'),
  // The pages of a document whose own content its stamps would cover; `number` is its first page's.
  stampCover: (path: string, bates: Bates, number: number, stampMargin: boolean) =>
    invokeCommand<StampCover>('stamp_cover', { path, bates, number, stamp_margin: stampMargin }),
  settings: () => invokeCommand<Settings>('settings'),
  setSettings: (values: { telemetry: boolean }) => invokeCommand<null>('set_settings', values),
  setReasonCodes: (codes: ReasonCode[]) => invokeCommand<ReasonCode[]>('set_reason_codes', { codes }),
  track: (event: string, props?: Record<string, number | boolean>) =>
    invokeCommand<null>('track', { event, props: props ?? null }).catch(() => null),
};
