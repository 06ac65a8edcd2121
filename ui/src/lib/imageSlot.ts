// The picture of one page as its image requests answer. Requests are
// numbered; an answer older than the picture shown, or one that arrives
// after the page went away, is released at once instead of shown, so a
// slow small image never replaces a newer large one and no address leaks.
export class ImageSlot {
  #asked = 0;
  #shownTag = 0;
  #closed = false;
  shown: string | null = null;

  constructor(private release: (url: string) => void) {}

  // Numbers a new request.
  ask(): number {
    return ++this.#asked;
  }

  // Takes the answer to request `tag`; true when it is now shown.
  answer(tag: number, url: string): boolean {
    if (this.#closed || tag < this.#shownTag) {
      this.release(url);
      return false;
    }
    if (this.shown) this.release(this.shown);
    this.shown = url;
    this.#shownTag = tag;
    return true;
  }

  get closed(): boolean {
    return this.#closed;
  }

  close(): void {
    this.#closed = true;
    if (this.shown) this.release(this.shown);
    this.shown = null;
  }
}
