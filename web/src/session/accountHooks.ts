/**
 * Places where other parts of the application join the account lifecycle. Each is a registry
 * that those parts fill when they exist; until then the registries are empty, on purpose.
 */
import type { MeRecord } from './sessionTypes';

/** Which account's local data to clear. */
export interface AccountRef {
  slot: number;
  uid: string;
  userId: string;
}

type AccountDataClearer = (account: AccountRef) => Promise<void> | void;

const accountDataClearers = new Set<AccountDataClearer>();

/**
 * The local stores (messages, tasks) register how to forget one account's data when it signs
 * out. Returns the unregister function.
 */
export function registerAccountDataClearer(clearer: AccountDataClearer): () => void {
  accountDataClearers.add(clearer);
  return () => accountDataClearers.delete(clearer);
}

/** Runs every clearer; one failing does not keep the others or the sign-out from happening. */
export async function clearAccountData(account: AccountRef): Promise<void> {
  await Promise.all([...accountDataClearers].map(async (clear) => {
    try {
      await clear(account);
    } catch {
      // Data left behind is still keyed by its account, so another account never sees it.
    }
  }));
}

type PushRefresher = (me: MeRecord) => Promise<void> | void;

let pushRefresher: PushRefresher | null = null;

/** Push notifications install how to renew this browser's push subscription for a user. */
export function setPushSubscriptionRefresher(refresher: PushRefresher | null): void {
  pushRefresher = refresher;
}

/**
 * After every session load the push subscription is renewed for the user. Push notifications
 * are not built yet, so nothing has installed a refresher and this does nothing.
 */
export function refreshPushSubscription(me: MeRecord): void {
  if (!pushRefresher) return;
  Promise.resolve()
    .then(() => pushRefresher?.(me))
    .catch(() => undefined);
}

/**
 * The push endpoint of this browser's current subscription, to cancel it at sign-out; null
 * when there is no service worker or no subscription (always so in the desktop client).
 */
export async function currentPushEndpoint(): Promise<string | null> {
  try {
    const registration = await navigator.serviceWorker?.getRegistration();
    const subscription = await registration?.pushManager?.getSubscription();
    return subscription?.endpoint ?? null;
  } catch {
    return null;
  }
}

/**
 * Whether the visitor agreed to attribution, which the arrival record needs. The public
 * website's consent choice does not exist yet, so nobody has agreed and no arrival record is
 * sent.
 */
export function attributionConsented(): boolean {
  return false;
}

type ArrivalSource = () => Record<string, unknown> | null;

let arrivalSource: ArrivalSource = () => null;

/** The public website's attribution capture installs what it recorded about the visit. */
export function setArrivalSource(source: ArrivalSource): void {
  arrivalSource = source;
}

/** The arrival record to send after a sign-in, or null without consent or without a record. */
export function arrivalRecord(): Record<string, unknown> | null {
  if (!attributionConsented()) return null;
  try {
    return arrivalSource();
  } catch {
    return null;
  }
}
