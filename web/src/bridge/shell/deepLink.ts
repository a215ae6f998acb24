/** `moxlin:` links the program was opened with. */
import { invoke, listen } from './core';

/** The links of the most recent delivery (the start's own first), or null when there were none. */
export function getCurrent(): Promise<string[] | null> {
  return invoke<string[] | null>('plugin:deep-link|get_current');
}

/** Called with the links each later start or activation hands to the running program. */
export function onOpenUrl(handler: (urls: string[]) => void): Promise<() => void> {
  return listen<string[]>('deep-link://new-url', (event) => handler(event.payload));
}
