// Reviewing the hits of the document in view from the keyboard: the focused
// hit is the selected mark when it is a hit; walking moves the selection,
// and the viewer follows it to the hit's page.
import type { Mark } from './docEntry.svelte';
import type { Documents } from './documents.svelte';
import { hitOrder, nextUndecided, stepFrom } from './hitWalk';
import type { Marks } from './marks.svelte';
import type { ViewerState } from './viewerState.svelte';

export class HitReview {
  constructor(
    private documents: Documents,
    private marks: Marks,
    private view: ViewerState,
  ) {}

  focused(): Mark | undefined {
    const { selected } = this.view;
    return this.documents.doc?.marks.find((m) => m.id === selected && m.source === 'auto');
  }

  // Answers the hit now focused.
  step(delta: number, kinds: readonly string[]): Mark | undefined {
    return this.#focus(stepFrom(this.#order(kinds), this.view.selected, delta));
  }

  nextUndecided(kinds: readonly string[]): Mark | undefined {
    return this.#focus(nextUndecided(this.#order(kinds), this.view.selected));
  }

  // Redacts the focused hit (on), leaves it visible (off), or flips it.
  decide(on: boolean | 'flip'): void {
    const hit = this.focused();
    if (hit) this.marks.update(hit.id, { on: on === 'flip' ? !hit.on : on, reviewed: true });
  }

  // The same for every hit of the focused hit's kind.
  decideGroup(on: boolean): void {
    const hit = this.focused();
    if (hit) this.marks.setAll(on, (m) => m.kind === hit.kind);
  }

  #order(kinds: readonly string[]): Mark[] {
    return hitOrder(this.documents.doc?.marks ?? [], kinds);
  }

  #focus(hit: Mark | undefined): Mark | undefined {
    if (hit) this.view.show(hit);
    return hit;
  }
}
