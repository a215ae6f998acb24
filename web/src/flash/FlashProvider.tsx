/**
 * One polite status toast at a time, for 4 seconds. A page that reloads can leave a toast for
 * the next load in session storage (`moxlin.flash`); it is shown once and removed.
 */
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Toast } from '../ui/Toast';

export const FLASH_DURATION_MS = 4000;
const FLASH_KEY = 'moxlin.flash';

export interface FlashContextValue {
  show(text: string): void;
}

const FlashContext = createContext<FlashContextValue | null>(null);

function takeStoredFlash(): string | null {
  try {
    const text = sessionStorage.getItem(FLASH_KEY);
    sessionStorage.removeItem(FLASH_KEY);
    return text && text.trim() ? text : null;
  } catch {
    return null;
  }
}

/** Leaves a toast for the next page load. */
export function flashAfterReload(text: string): void {
  try {
    sessionStorage.setItem(FLASH_KEY, text);
  } catch {
    // The toast is a courtesy; the reload matters more.
  }
}

export function FlashProvider({ children }: { children: ReactNode }) {
  const [text, setText] = useState<string | null>(null);
  // Each toast gets its own number so that an older timer never hides a newer toast.
  const shown = useRef(0);

  const show = useCallback((next: string) => {
    shown.current += 1;
    const mine = shown.current;
    setText(next);
    setTimeout(() => {
      if (shown.current === mine) setText(null);
    }, FLASH_DURATION_MS);
  }, []);

  useEffect(() => {
    const stored = takeStoredFlash();
    if (stored) show(stored);
  }, [show]);

  const value = useMemo(() => ({ show }), [show]);
  return (
    <FlashContext.Provider value={value}>
      {children}
      <Toast text={text} className="flash-toast" />
    </FlashContext.Provider>
  );
}

export function useFlash(): FlashContextValue {
  const flash = useContext(FlashContext);
  if (!flash) throw new Error('useFlash needs the flash-message provider above it.');
  return flash;
}
