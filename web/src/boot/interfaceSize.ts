/**
 * Interface size: the signed-in user's density choice, applied to the root element as
 * `data-interface-size` and announced with `moxlin-interface-size`.
 */
import { useEffect } from 'react';

export type InterfaceSize = 'small' | 'compact' | 'regular' | 'extra-space';

const SIZES: readonly string[] = ['small', 'compact', 'regular', 'extra-space'];
export const INTERFACE_SIZE_EVENT = 'moxlin-interface-size';
export const interfaceSizeKey = (userId: string): string => `moxlin.interface-size.${userId}`;

export function storedInterfaceSize(userId: string | null): InterfaceSize {
  if (!userId) return 'regular';
  try {
    const value = localStorage.getItem(interfaceSizeKey(userId));
    return value !== null && SIZES.includes(value) ? (value as InterfaceSize) : 'regular';
  } catch {
    return 'regular';
  }
}

function applySize(size: InterfaceSize): void {
  document.documentElement.setAttribute('data-interface-size', size);
  window.dispatchEvent(new CustomEvent(INTERFACE_SIZE_EVENT, { detail: { size } }));
}

/** Keeps the root element on the user's size: on user changes and on storage events for the key. */
export function useInterfaceSize(userId: string | null): void {
  useEffect(() => {
    applySize(storedInterfaceSize(userId));
    if (!userId) return undefined;
    const onStorage = (event: StorageEvent) => {
      if (event.key === interfaceSizeKey(userId) || event.key === null) applySize(storedInterfaceSize(userId));
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [userId]);
}
