/**
 * What follows every successful sign-in, whatever the method: the pending credential is linked,
 * a hand-off page gets its return record, a mobile hand-off is approved at once, an added
 * account is checked against the accounts already here, and otherwise the page goes on.
 */
import { flashAfterReload } from '../flash/FlashProvider';
import { config } from '../config';
import { approveMobile } from '../service/authCalls';
import type { AccountActions, DuplicateMode } from '../session/accounts';
import type { SlotClient, SlotUser } from '../session/slotClient';
import { writeAddingSlot } from '../session/tabRecords';
import { storeNativeReturn } from './handOffRecords';
import { handOffKindOf, mobileRequestOf } from './handOffTargets';
import { belongsTo, credentialNotLinked, type PendingCredentials } from './pendingCredential';

/** The mobile app's own return address (its URL scheme); the challenge goes back as `state`. */
export const MOBILE_RETURN_ADDRESS = 'moxlin-mobile://signin';

export const mobileReturnFor = (challenge: string): string => `${MOBILE_RETURN_ADDRESS}?state=${encodeURIComponent(challenge)}`;

/** Hands the slot's sign-in to the mobile app that asked with `challenge`. */
export async function approveForMobile(client: SlotClient, challenge: string, approve: typeof approveMobile = approveMobile): Promise<void> {
  const refreshToken = client.refreshToken();
  if (!refreshToken) throw new Error('Nobody is signed in to hand to the mobile app.');
  await approve({ challenge, refresh_token: refreshToken, api_key: config.identityProvider.apiKey }, await client.getIdToken());
}

export interface AfterSignInDeps {
  client: SlotClient;
  slot: number;
  adding: boolean;
  /** A hand-off flow: a mobile hand-off is approved at once. */
  native: boolean;
  /** How an added account that is already signed in here is handled. */
  duplicates: DuplicateMode;
  next: string;
  accounts: AccountActions;
  pending: PendingCredentials;
  navigate(path: string): void;
  /** Leaves for an address outside the application (the mobile app's return). */
  leave(address: string): void;
  /** Shows a sentence on this page (a toast). */
  notify(text: string): void;
  approve?: typeof approveMobile;
}

export type AfterSignIn =
  /** Reporting mode: the added account was already signed in here. */
  | { kind: 'duplicate'; slot: number; name: string; email: string }
  | { kind: 'done' };

/**
 * Links the credential waiting from a refused provider sign-in when the signed-in account's
 * verified email is the credential's; otherwise drops it. Returns the sentence that says it was
 * dropped, or null.
 */
async function linkPendingCredential(client: SlotClient, pending: PendingCredentials): Promise<string | null> {
  const waiting = pending.read();
  if (!waiting) return null;
  pending.clear();
  if (!belongsTo(waiting, client.verifiedEmail())) return credentialNotLinked(waiting);
  // The new method is a convenience; the sign-in stands without it.
  await client.linkCredential(waiting.credential).catch(() => undefined);
  return null;
}

export async function afterSignIn(user: SlotUser, deps: AfterSignInDeps): Promise<AfterSignIn> {
  const { client, next } = deps;
  // First, before anything awaits: the hand-off page may load as soon as the session has the user.
  const handOff = handOffKindOf(next);
  if (handOff) storeNativeReturn(next, user.uid);
  const notice = await linkPendingCredential(client, deps.pending);

  if (deps.native && handOff === 'mobile') {
    const request = mobileRequestOf(next.slice(next.indexOf('?')));
    if (request?.challenge) {
      await approveForMobile(client, request.challenge, deps.approve);
      if (deps.adding) {
        writeAddingSlot(null);
        await client.signOut().catch(() => undefined);
      }
      if (notice) deps.notify(notice);
      deps.leave(mobileReturnFor(request.challenge));
      return { kind: 'done' };
    }
  }

  const completion = await deps.accounts.completeSignIn({ slot: deps.slot, mode: deps.duplicates, next });
  // A tab that moves to another slot loads anew: the sentence waits for that page.
  if (notice) (completion.kind === 'switching' ? flashAfterReload : deps.notify)(notice);
  if (completion.kind === 'duplicate') return { kind: 'duplicate', slot: completion.slot, name: completion.name, email: completion.email };
  if (completion.kind === 'signedIn') deps.navigate(completion.next);
  return { kind: 'done' };
}
