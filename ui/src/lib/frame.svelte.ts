// The window around the workspace: the dialog and side tab that are open,
// the zoom, the file list beside the viewer, and the theme.
import { ZOOM_MAX, ZOOM_MIN } from './geometry';
import { browserStorage, loadPref, savePref, type KeyValueStore } from './preferences';
import { applyTheme, storedTheme, type Theme } from './theme';

export type Dialog = 'none' | 'produce' | 'settings' | 'history' | 'keys' | 'remove';
export type SideTab = 'find' | 'bates' | 'marks';

// Below this width the file list covers the viewer instead of standing beside it.
export const NARROW_WINDOW = '(max-width: 999px)';

export class PageFrame {
  dialog = $state<Dialog>('none');
  tab = $state<SideTab>('find');
  #zoom = $state(1);
  // Files are being dragged over the window.
  dragging = $state(false);
  sidebarOpen = $state(true);
  narrow = $state(false);
  theme = $state<Theme>(storedTheme());

  // The zoom is kept from one run to the next.
  constructor(private storage: KeyValueStore | null = browserStorage()) {
    const { zoom } = loadPref(storage, 'viewer', { zoom: 1 });
    if (typeof zoom === 'number' && zoom >= ZOOM_MIN && zoom <= ZOOM_MAX) this.#zoom = zoom;
  }

  get zoom(): number {
    return this.#zoom;
  }

  set zoom(zoom: number) {
    this.#zoom = zoom;
    savePref(this.storage, 'viewer', { zoom });
  }

  setTheme(theme: Theme): void {
    this.theme = theme;
    applyTheme(theme);
  }

  // A narrow window starts with the file list closed, a wide one with it open.
  fitWidth(narrow: boolean): void {
    this.narrow = narrow;
    this.sidebarOpen = !narrow;
  }
}
