/** Signed application updates. The host keeps each offered update under a resource id. */
import { invoke } from './core';

const UNREADABLE_UPDATE = 'The update information from the desktop host could not be read.';

/** The host's answer to a check when an update is offered. */
interface OfferedUpdate {
  rid: number;
  version: string;
  date?: string | null;
  notes?: string | null;
}

function isOfferedUpdate(value: unknown): value is OfferedUpdate {
  if (value === null || typeof value !== 'object') return false;
  const offer = value as Record<string, unknown>;
  return Number.isInteger(offer.rid) && typeof offer.version === 'string';
}

export class Update {
  readonly version: string;
  readonly date: string | null;
  /** Release notes. */
  readonly body: string | null;
  readonly #rid: number;

  constructor(offer: OfferedUpdate) {
    this.#rid = offer.rid;
    this.version = offer.version;
    this.date = offer.date ?? null;
    this.body = offer.notes ?? null;
  }

  /** Downloads, verifies and starts the installer; the host may end the process on success. */
  downloadAndInstall(): Promise<void> {
    return invoke('plugin:updater|download_and_install', { rid: this.#rid });
  }

  /** Lets the host forget this update. */
  close(): Promise<void> {
    return invoke('plugin:updater|close', { rid: this.#rid });
  }
}

/** Asks the update feed; null when the running version is current. */
export async function check(): Promise<Update | null> {
  const answer = await invoke<unknown>('plugin:updater|check');
  if (answer === null) return null;
  if (!isOfferedUpdate(answer)) throw UNREADABLE_UPDATE;
  return new Update(answer);
}
