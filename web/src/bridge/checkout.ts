/**
 * Paying for a plan or buying credits. In desktop mode the payment page opens in the host's
 * checkout window and the application waits for that window to close; in a browser the tab
 * itself goes to the payment page.
 */
import { openCheckout, type CheckoutKind } from './commands';
import { isDesktop } from './desktop';
import { HOST_EVENTS } from './hostEvents';
import { listen } from './shell/core';

export type CheckoutOutcome = 'account-changed' | 'returned' | 'closed';

export interface CheckoutRequest {
  /** The workspace short id. */
  project: string;
  kind: CheckoutKind;
  url: string;
}

interface CheckoutClosed {
  id?: unknown;
  returned?: unknown;
}

/** The uid of the account this tab shows (kept by the session), or null. */
function tabAccountUid(): string | null {
  try {
    const stored = JSON.parse(sessionStorage.getItem('moxlin.tabAccount') ?? 'null') as { uid?: unknown } | null;
    return typeof stored?.uid === 'string' ? stored.uid : null;
  } catch {
    return null;
  }
}

export interface CheckoutDeps {
  desktop?: boolean;
  tabAccount?: () => string | null;
  navigate?: (url: string) => void;
  newId?: () => string;
}

export async function runCheckout(request: CheckoutRequest, deps: CheckoutDeps = {}): Promise<CheckoutOutcome> {
  const {
    desktop = isDesktop(),
    tabAccount = tabAccountUid,
    navigate = (url: string) => window.location.assign(url),
    newId = () => crypto.randomUUID(),
  } = deps;
  if (!desktop) {
    navigate(request.url);
    return 'closed';
  }
  const id = newId();
  const accountBefore = tabAccount();
  let settle!: (payload: CheckoutClosed) => void;
  const closed = new Promise<CheckoutClosed>((resolve) => {
    settle = resolve;
  });
  // Listen before opening: a window closed at once must not be missed.
  const unlisten = await listen<CheckoutClosed>(HOST_EVENTS.checkoutClosed, (event) => {
    if (event.payload?.id === id) settle(event.payload);
  });
  try {
    await openCheckout({ id, project: request.project, kind: request.kind, url: request.url });
    const payload = await closed;
    if (tabAccount() !== accountBefore) return 'account-changed';
    return payload.returned === true ? 'returned' : 'closed';
  } finally {
    unlisten();
  }
}
