/** Tells the service that the user is active at this device (for availability and alerts). */
import { servicePost } from './client';

export interface ActiveReport {
  /** Present when the service answers with the user's availability. */
  availability?: unknown;
}

export function reportActive(account: string, signal: AbortSignal): Promise<ActiveReport | undefined> {
  return servicePost<ActiveReport | undefined>('/me/availability/active', { account }, { signal });
}
