/**
 * The upload storage as the API sees it: running, or absent with the reason (no dev
 * certificates), so upload calls can say what to do instead of failing obscurely.
 */
import type { Storage } from '../storage/index.js';

export type StorageSlot = { storage: Storage } | { storage: null; reason: string };

export const NO_CERTIFICATES =
  'File uploads are not available because the devservice found no dev certificates. Run scripts/setup, then start the devservice again.';
