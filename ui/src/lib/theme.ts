import { browserStorage } from './preferences';

export type Theme = 'system' | 'dark' | 'light';

export function storedTheme(): Theme {
  const stored = browserStorage()?.getItem('theme');
  return stored === 'dark' || stored === 'light' || stored === 'system' ? stored : 'system';
}

// Stores the choice and marks the document root light or dark.
export function applyTheme(theme: Theme): void {
  try {
    browserStorage()?.setItem('theme', theme);
  } catch {
    // not kept: applies to this session only
  }
  const prefersDark =
    typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
  const dark = theme === 'dark' || (theme === 'system' && prefersDark);
  document.documentElement.classList.toggle('light', !dark);
  document.documentElement.classList.toggle('dark', dark);
}
