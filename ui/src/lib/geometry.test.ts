import { describe, expect, test } from 'vitest';
import {
  editorBox,
  editorPlacement,
  isDrawnBox,
  mostVisible,
  placeEditor,
  pointOnPage,
  scrollToKeep,
  visibleRows,
  pageWidth,
  requestedWidth,
  stampPreview,
  toFraction,
  wordAt,
  zoomIn,
  zoomOut,
} from './geometry';
import { decideKey } from './keyboard';

describe('image requests', () => {
  test.each([
    [500, 1, 800],
    [820, 1, 1200],
    [400, 1, 400],
    [1000, 4, 3200],
    [612, 2, 1600],
  ])('a page %s px wide at ratio %s asks for %s', (width, ratio, asked) => {
    expect(requestedWidth(width, ratio)).toBe(asked);
  });

  test.each([
    [1000, 1, 952],
    [1200, 1, 980],
    [1200, 3, 2940],
    [200, 0.4, 200],
  ])('a scroll area %s px wide at zoom %s draws pages %s px wide', (scroll, zoom, width) => {
    expect(pageWidth(scroll, zoom)).toBe(width);
  });

  test('zoom steps by a tenth within 0.4..3 without drifting', () => {
    let zoom = 1;
    for (let i = 0; i < 30; i++) zoom = zoomIn(zoom);
    expect(zoom).toBe(3);
    for (let i = 0; i < 30; i++) zoom = zoomOut(zoom);
    expect(zoom).toBe(0.4);
    expect(zoomIn(0.7)).toBe(0.8);
  });
});

describe('pointer geometry', () => {
  const page = { left: 100, top: 50, width: 200, height: 400 };
  test('positions are fractions of the page, kept within it', () => {
    expect(toFraction(200, 250, page)).toEqual({ x: 0.5, y: 0.5 });
    expect(toFraction(0, 1000, page)).toEqual({ x: 0, y: 1 });
  });

  test.each([
    [{ x: 0, y: 0, w: 4 / 200, h: 0.5 }, false],
    [{ x: 0, y: 0, w: 0.5, h: 4 / 400 }, false],
    [{ x: 0, y: 0, w: 5 / 200, h: 5 / 400 }, true],
  ])('box %o on a 200 × 400 page makes a mark: %s', (rect, made) => {
    expect(isDrawnBox(rect, 200, 400)).toBe(made);
  });

  test('the first word containing the point wins, edges included', () => {
    const words = [
      { t: 'a', r: { x: 0.1, y: 0.1, w: 0.1, h: 0.1 } },
      { t: 'b', r: { x: 0.15, y: 0.1, w: 0.1, h: 0.1 } },
    ];
    expect(wordAt(words, { x: 0.2, y: 0.2 })?.t).toBe('a');
    expect(wordAt(words, { x: 0.25, y: 0.15 })?.t).toBe('b');
    expect(wordAt(words, { x: 0.5, y: 0.5 })).toBeUndefined();
  });

  test.each([
    [{ x: 0.8, y: 0.9, w: 0.1, h: 0.05 }, { alignRight: true, above: true }],
    [{ x: 0.1, y: 0.1, w: 0.1, h: 0.05 }, { alignRight: false, above: false }],
    [{ x: 0.25, y: 0.7, w: 0.5, h: 0.15 }, { alignRight: false, above: false }],
  ])('the editor of %o sits %o', (rect, placement) => {
    expect(editorPlacement(rect)).toEqual(placement);
  });
});

describe('mark editor among other marks', () => {
  // An editor a third of the page wide and 5 % high, 1 % away from its mark.
  const size = { w: 0.3, h: 0.05 };
  const gap = 0.01;
  const mark = { x: 0.2, y: 0.4, w: 0.2, h: 0.03 };
  const below = { x: 0.2, y: 0.45, w: 0.1, h: 0.02 }; // under the usual place, below-left
  const above = { x: 0.25, y: 0.36, w: 0.1, h: 0.02 };
  const belowFurther = { x: 0.4, y: 0.45, w: 0.05, h: 0.02 }; // only under the below-left place

  test.each([
    ['nothing near keeps the usual place', [], { alignRight: false, above: false }],
    ['a mark below moves it above', [below], { alignRight: false, above: true }],
    ['two marks below and one above: above', [below, belowFurther, above], { alignRight: false, above: true }],
    ['marks far away change nothing', [{ x: 0.8, y: 0.9, w: 0.1, h: 0.05 }], { alignRight: false, above: false }],
  ])('%s', (_, others, placement) => {
    const chosen = placeEditor(mark, size, gap, others);
    expect(chosen).toEqual(placement);
    const box = editorBox(mark, chosen, size, gap);
    expect(box.y >= mark.y + mark.h || box.y + box.h <= mark.y).toBe(true); // never over its own mark
  });

  test('covering a mark is worse than leaving the page; leaving the page is worse than the usual side', () => {
    const top = { x: 0.1, y: 0.02, w: 0.2, h: 0.03 };
    // Above leaves the page; below is free: below.
    expect(placeEditor(top, size, gap, [])).toEqual({ alignRight: false, above: false });
    // Below covers a mark, above leaves the page, and so does the right-aligned pair: above.
    expect(placeEditor(top, size, gap, [{ x: 0.1, y: 0.07, w: 0.2, h: 0.02 }])).toEqual({
      alignRight: false,
      above: true,
    });
  });
});

describe('keeping a point in place across a zoom', () => {
  test('the point under the centre stays under it', () => {
    const before = { left: 100, top: -400, width: 500, height: 700 };
    const on = pointOnPage(before, 350, 300); // half across, at the page's bottom edge
    expect(on).toEqual({ fx: 0.5, fy: 1 });
    const after = { left: -200, top: -1300, width: 1500, height: 2100 };
    expect(scrollToKeep(on, after, 350, 300)).toEqual({ dx: 200, dy: 500 });
  });
});

describe('the page shown in the viewer', () => {
  const pages = [
    { top: 24, bottom: 824 },
    { top: 846, bottom: 1646 },
    { top: 1668, bottom: 2468 },
  ];
  test.each([
    ['the top of the first page', 0, 600, 0],
    ['mostly the second page', 700, 1300, 1],
    ['half of the first and second, the first wins', 524, 1146 + 0, 0],
    ['the very end', 2000, 2600, 2],
    ['nothing at all', 3000, 3600, 0],
  ])('%s', (_, top, bottom, index) => {
    expect(mostVisible(pages, top, bottom)).toBe(index);
  });
});

describe('rows of a long list', () => {
  test.each([
    ['the list starts in view', -100, 500, [0, 25]],
    ['scrolled into the middle', 3000, 3600, [92, 128]],
    ['the list is below the view: nothing', -900, -300, [0, 0]],
    ['the list is above the view', 9000, 9600, [292, 328]],
  ])('%s', (_, top, bottom, rows) => {
    expect(visibleRows(top, bottom, 30, 8)).toEqual(rows);
  });
});

describe('Bates preview', () => {
  test('a 612-point page drawn 612 px wide puts "br" 18 px in, 10 px high', () => {
    expect(stampPreview(612, 612, 'br', 10, 18, false)).toEqual({
      fontSize: 10,
      vertical: { edge: 'bottom', offset: 18 },
      number: { edge: 'right', offset: 18 },
    });
    expect(stampPreview(306, 612, 'br', 10, 18, false).fontSize).toBe(5);
    expect(stampPreview(306, 612, 'br', 10, 18, false).vertical.offset).toBe(9);
  });

  test.each([
    ['bc', 'left'],
    ['br', 'left'],
    ['tl', 'right'],
  ])('with a legend, %s puts it on the %s', (position, edge) => {
    expect(stampPreview(612, 612, position, 10, 18, true).legend?.edge).toBe(edge);
  });
});

describe('keyboard map', () => {
  const press = (key: string, extra: Partial<Parameters<typeof decideKey>[0]> = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    inField: false,
    ...extra,
  });
  test.each([
    ['b outside a field', press('B'), false, 'tool-box'],
    ['b in a field', press('b', { inField: true }), false, null],
    ['Ctrl+O in a field', press('o', { ctrlKey: true, inField: true }), false, 'add'],
    ['Ctrl+Enter with a dialog open', press('Enter', { ctrlKey: true }), true, 'produce'],
    ['Ctrl+F with a dialog open', press('f', { ctrlKey: true }), true, null],
    ['Ctrl+Z in a field', press('z', { ctrlKey: true, inField: true }), false, null],
    ['Cmd+Z', press('z', { metaKey: true }), false, 'undo'],
    ['Alt+ArrowDown', press('ArrowDown', { altKey: true }), false, 'move-down'],
    ['Ctrl+B', press('b', { ctrlKey: true }), false, null],
    ['] ', press(']'), false, 'next'],
    ['? opens the list', press('?'), false, 'keys'],
    ['Delete with a selection', press('Delete'), false, 'delete'],
    ['Escape with a dialog open', press('Escape'), true, null],
  ])('%s', (_, key, dialogOpen, action) => {
    expect(decideKey(key, { dialogOpen, hasSelection: true }).action).toBe(action);
  });

  test('Delete without a selection does nothing', () => {
    expect(decideKey(press('Backspace'), { dialogOpen: false, hasSelection: false }).action).toBeNull();
  });
});
