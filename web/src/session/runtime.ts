/**
 * The session side of this page, set up once when the main module starts: the tab's slot, the
 * slot clients (created when first needed), the token getter every service call uses, the
 * watchers that notice a sign-in change made elsewhere, and the account actions.
 */
import { connectServiceSession } from '../service/sessionAccess';
import { requestWithToken } from '../service/accountCalls';
import { createAccountActions, type AccountActions } from './accounts';
import { signInChanged, watchSignInChanges, type HintRead } from './signInChange';
import { readHintStrict } from './sessionHints';
import { SlotClients, type SlotClient, type SlotClientFactory } from './slotClient';

export interface SessionRuntime {
  slot: number;
  clients: SlotClients;
  tabClient: SlotClient;
  accounts: AccountActions;
  /** Loads a path as a new page (account changes never keep the old account's page state). */
  loadPage(path: string): void;
  /** The tab slot's ID token for a service call; never settles when the page is reloading. */
  getToken(): Promise<string | null | undefined>;
  /** Reloads the page (once) when the slot's user was changed elsewhere; true when it did. */
  checkSignInChange(): boolean;
  stop(): void;
}

export interface RuntimeOptions {
  slot: number;
  createClient: SlotClientFactory;
  loadPage?(path: string): void;
  reloadPage?(): void;
  readHint?(slot: number): HintRead;
}

export function createSessionRuntime(options: RuntimeOptions): SessionRuntime {
  const { slot } = options;
  const clients = new SlotClients(options.createClient);
  const tabClient = clients.get(slot);
  const readHint = options.readHint ?? readHintStrict;
  const reloadPage = options.reloadPage ?? (() => window.location.reload());
  let reloading = false;

  const checkSignInChange = (): boolean => {
    if (reloading) return true;
    if (!signInChanged(readHint(slot), tabClient.currentUser()?.uid ?? null)) return false;
    reloading = true;
    reloadPage();
    return true;
  };

  const getToken = async (): Promise<string | null | undefined> => {
    if (checkSignInChange()) return new Promise<never>(() => undefined);
    return tabClient.currentUser() ? tabClient.getIdToken() : null;
  };

  const stopWatching = watchSignInChanges(slot, () => void checkSignInChange());
  const loadPage = options.loadPage ?? ((path: string) => window.location.assign(path));
  const accounts = createAccountActions({ tabSlot: slot, clients, loadPage, requestWithToken });
  return { slot, clients, tabClient, accounts, loadPage, getToken, checkSignInChange, stop: stopWatching };
}

let pageRuntime: SessionRuntime | null = null;

/**
 * Sets up this page's session (boot order step 1) and hands the service client its token
 * getter. Later calls return the same runtime.
 */
export function startSession(options: RuntimeOptions): SessionRuntime {
  if (pageRuntime) return pageRuntime;
  const runtime = createSessionRuntime(options);
  connectServiceSession({
    getToken: runtime.getToken,
    signOutIdentity: () => runtime.tabClient.signOut().catch(() => undefined),
    currentUid: () => runtime.tabClient.currentUser()?.uid ?? null,
  });
  pageRuntime = runtime;
  return runtime;
}

/** This page's session, or null before the main module started it (tests that mount parts). */
export const pageSession = (): SessionRuntime | null => pageRuntime;

let inPageNavigation: ((path: string) => void) | null = null;

/** The router's navigation, installed by the session provider once the router exists. */
export function setInPageNavigation(navigate: ((path: string) => void) | null): void {
  inPageNavigation = navigate;
}

/** Goes to a path inside the application; a page load when no router is mounted. */
export function navigateInPage(path: string): void {
  if (inPageNavigation) inPageNavigation(path);
  else window.location.assign(path);
}

/** `GET` with another slot's own token (unread counts of other accounts); null on any failure. */
export const slotGet = <T = unknown>(slot: number, path: string): Promise<T | null> =>
  pageRuntime ? pageRuntime.accounts.slotGet<T>(slot, path) : Promise.resolve(null);

/** `POST` with another slot's own token (ring acknowledgements); null on any failure. */
export const slotPost = <T = unknown>(slot: number, path: string, body?: unknown): Promise<T | null> =>
  pageRuntime ? pageRuntime.accounts.slotPost<T>(slot, path, body) : Promise.resolve(null);
