/**
 * The theme rule of `/appearance.js`, kept live while the application runs: a stored choice
 * wins, otherwise the system's. Storage that cannot be read means following the system.
 */

export type Theme = 'light' | 'dark';

export const APPEARANCE_KEY = 'moxlin.appearance';
export const APPEARANCE_EVENT = 'moxlin-appearance';
const THEME_COLORS: Record<Theme, string> = { light: '#FAFAF8', dark: '#111014' };

export function themeFor(stored: string | null, systemDark: boolean): Theme {
  return stored === 'dark' || (stored !== 'light' && systemDark) ? 'dark' : 'light';
}

function storedAppearance(): string | null {
  try {
    return localStorage.getItem(APPEARANCE_KEY);
  } catch {
    return null;
  }
}

function applyTheme(theme: Theme): void {
  const root = document.documentElement;
  root.setAttribute('data-theme', theme);
  root.style.colorScheme = theme;
  document.querySelector('meta[name="theme-color"]')?.setAttribute('content', THEME_COLORS[theme]);
  window.dispatchEvent(new CustomEvent(APPEARANCE_EVENT, { detail: { theme } }));
}

/** Applies the theme now and whenever the system theme or the stored choice changes. */
export function startAppearance(): void {
  const system = typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;
  const apply = () => applyTheme(themeFor(storedAppearance(), system?.matches ?? false));
  apply();
  // A stored choice ignores the system; only following the system reacts to it.
  system?.addEventListener('change', () => {
    const stored = storedAppearance();
    if (stored !== 'light' && stored !== 'dark') apply();
  });
  window.addEventListener('storage', (event) => {
    if (event.key === APPEARANCE_KEY || event.key === null) apply();
  });
}
