// The viewer's arithmetic: page widths, image request widths, zoom steps,
// pointer positions, boxes, word hits, the mark editor's placement and the
// Bates preview's position.
import type { Rect, Word } from './types';

export const ZOOM_MIN = 0.4;
export const ZOOM_MAX = 3;
export const NEAR_PX = 800;
const IMAGE_STEP = 400;
const IMAGE_MAX = 3200;

const round2 = (n: number) => Math.round(n * 100) / 100;

export function zoomIn(zoom: number): number {
  return Math.min(ZOOM_MAX, round2(zoom + 0.1));
}

export function zoomOut(zoom: number): number {
  return Math.max(ZOOM_MIN, round2(zoom - 0.1));
}

// Display width of every page for a scroll area `scrollWidth` wide.
export function pageWidth(scrollWidth: number, zoom: number): number {
  return Math.max(200, Math.floor(Math.min(980, scrollWidth - 48) * zoom));
}

// The image width to ask for: the next multiple of 400 device pixels, at most 3200.
export function requestedWidth(width: number, devicePixelRatio: number): number {
  return Math.min(IMAGE_MAX, Math.ceil((width * devicePixelRatio) / IMAGE_STEP) * IMAGE_STEP);
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

// A pointer position as fractions of the page, each kept within 0..1.
export function toFraction(x: number, y: number, page: Box): { x: number; y: number } {
  const clamp01 = (n: number) => Math.min(1, Math.max(0, n));
  return { x: clamp01((x - page.left) / page.width), y: clamp01((y - page.top) / page.height) };
}

export function spanRect(a: { x: number; y: number }, b: { x: number; y: number }): Rect {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(a.x - b.x), h: Math.abs(a.y - b.y) };
}

// Whether a drawn box is big enough on screen to become a mark.
export function isDrawnBox(rect: Rect, pageWidthPx: number, pageHeightPx: number): boolean {
  return rect.w * pageWidthPx > 4 && rect.h * pageHeightPx > 4;
}

export function wordAt(words: Word[], point: { x: number; y: number }): Word | undefined {
  return words.find(
    (w) =>
      point.x >= w.r.x && point.x <= w.r.x + w.r.w && point.y >= w.r.y && point.y <= w.r.y + w.r.h,
  );
}

export interface EditorPlacement {
  alignRight: boolean; // right edge on the rectangle's right edge, else left on left
  above: boolean; // 6 px above the rectangle, else 6 px below
}

export function editorPlacement(rect: Rect): EditorPlacement {
  return { alignRight: rect.x + rect.w / 2 > 0.5, above: rect.y + rect.h > 0.85 };
}

export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The area an editor of `size` (page fractions) covers when placed so,
// `gap` (page fractions of the 6 px gap) away from the rectangle.
export function editorBox(rect: Rect, placement: EditorPlacement, size: { w: number; h: number }, gap: number): Rect {
  const x = placement.alignRight ? rect.x + rect.w - size.w : rect.x;
  const y = placement.above ? rect.y - gap - size.h : rect.y + rect.h + gap;
  return { x, y, w: size.w, h: size.h };
}

// Of the four places beside the rectangle, the one that covers the fewest
// other marks, then the one that stays on the page; ties keep the usual
// place (see `editorPlacement`), then above-or-below before left-or-right.
export function placeEditor(
  rect: Rect,
  size: { w: number; h: number },
  gap: number,
  others: Rect[],
): EditorPlacement {
  const usual = editorPlacement(rect);
  const candidates: EditorPlacement[] = [
    usual,
    { alignRight: usual.alignRight, above: !usual.above },
    { alignRight: !usual.alignRight, above: usual.above },
    { alignRight: !usual.alignRight, above: !usual.above },
  ];
  const cost = (placement: EditorPlacement) => {
    const box = editorBox(rect, placement, size, gap);
    const covered = others.filter((other) => overlaps(box, other)).length;
    const offPage = box.x < 0 || box.y < 0 || box.x + box.w > 1 || box.y + box.h > 1 ? 1 : 0;
    return covered * 2 + offPage;
  };
  let best = candidates[0];
  let bestCost = cost(best);
  for (const candidate of candidates.slice(1)) {
    const c = cost(candidate);
    if (c < bestCost) [best, bestCost] = [candidate, c];
  }
  return best;
}

// A point of a page as fractions of it, to put the same point back under
// the same place on screen after the page changed size.
export function pointOnPage(page: Box, x: number, y: number): { fx: number; fy: number } {
  return { fx: (x - page.left) / page.width, fy: (y - page.top) / page.height };
}

// How far to scroll so that the point `on` of the page, now at `page`,
// comes back under (x, y).
export function scrollToKeep(on: { fx: number; fy: number }, page: Box, x: number, y: number): { dx: number; dy: number } {
  return { dx: page.left + on.fx * page.width - x, dy: page.top + on.fy * page.height - y };
}

export interface Span {
  top: number;
  bottom: number;
}

// The index of the span that shows the most of itself between `top` and
// `bottom` (the first of equals), or 0 when none shows. Spans are in order.
export function mostVisible(spans: Span[], top: number, bottom: number): number {
  let best = 0;
  let shown = 0;
  for (let i = 0; i < spans.length; i++) {
    if (spans[i].top >= bottom) break;
    const visible = Math.min(bottom, spans[i].bottom) - Math.max(top, spans[i].top);
    if (visible > shown) [best, shown] = [i, visible];
  }
  return best;
}

export interface StampPreview {
  fontSize: number; // px
  vertical: { edge: 'top' | 'bottom'; offset: number };
  number: { edge: 'left' | 'right' | 'center'; offset: number };
  legend?: { edge: 'left' | 'right'; offset: number };
}

// Where the Bates number and legend of a page drawn `width` px wide sit.
export function stampPreview(
  width: number,
  pagePoints: number,
  position: string,
  size: number,
  margin: number,
  hasLegend: boolean,
): StampPreview {
  const s = width / pagePoints;
  const offset = margin * s;
  const side = position[1];
  const number: StampPreview['number'] =
    side === 'l' ? { edge: 'left', offset } : side === 'c' ? { edge: 'center', offset: 0 } : { edge: 'right', offset };
  const preview: StampPreview = {
    fontSize: size * s,
    vertical: { edge: position[0] === 't' ? 'top' : 'bottom', offset },
    number,
  };
  if (hasLegend) preview.legend = { edge: side === 'l' ? 'right' : 'left', offset };
  return preview;
}

// The rows [from, to) of a list of equal rows that lie between `top` and
// `bottom` (px from the list's top), with `overscan` more either side.
export function visibleRows(top: number, bottom: number, rowHeight: number, overscan: number): [number, number] {
  const from = Math.max(0, Math.floor(top / rowHeight) - overscan);
  const to = Math.max(from, Math.ceil(bottom / rowHeight) + overscan);
  return [from, to];
}
