/**
 * Browser mode: notices that a newer build was deployed while the tab stayed open, by comparing
 * the main module's hashed name in a fresh copy of the entry document with the loaded one.
 */
import { useEffect, useState } from 'react';

export const NEW_VERSION_INTERVAL_MS = 300_000;
const MAIN_MODULE = /assets\/index-([A-Za-z0-9_-]+)\.js/;

/** The main module's hash named in an HTML text (or a script address), or null. */
export function mainModuleHash(text: string): string | null {
  return MAIN_MODULE.exec(text)?.[1] ?? null;
}

function loadedHash(): string | null {
  for (const script of Array.from(document.scripts)) {
    const hash = mainModuleHash(script.src);
    if (hash) return hash;
  }
  return null;
}

/** True once a newer build is out. */
export function useNewVersionAvailable(enabled: boolean): boolean {
  const [available, setAvailable] = useState(false);
  useEffect(() => {
    const loaded = enabled ? loadedHash() : null;
    if (!loaded) return undefined; // development server, or desktop mode
    let active = true;
    const check = async () => {
      try {
        const response = await fetch(`/?v=${Date.now()}`, { cache: 'no-store' });
        const latest = mainModuleHash(await response.text());
        if (active && latest && latest !== loaded) setAvailable(true);
      } catch {
        // Offline or the server is away: try again later.
      }
    };
    const onVisible = () => {
      if (document.visibilityState === 'visible') void check();
    };
    const timer = setInterval(() => void check(), NEW_VERSION_INTERVAL_MS);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      active = false;
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [enabled]);
  return available;
}
