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
