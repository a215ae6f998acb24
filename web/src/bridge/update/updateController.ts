/**
 * The update banner's logic (desktop main window): when to check, what each outcome says, and
 * installing with the failure report. Written against small interfaces so that it runs without
 * a host in tests.
 */
import { failureText, scrubUpdateFailure } from './updateFailure';
import type { UpdatePhase } from '../commands';

export const UPDATE_TEXTS = {
  storeManaged: 'Updates for this edition of Moxlin are managed by Microsoft Store. Open Store → Library to check for updates.',
  noUpdate: 'No newer desktop installer is available on this channel.',
  checkFailed: 'Updates could not be checked. Try again later.',
  installing: 'Downloading and verifying the update…',
  installedNotRestarted: 'The update was installed. Quit Moxlin and open it again to finish.',
  installFailed: 'The update could not be installed. Your current version is still available. Details were saved to the Moxlin log.',
} as const;

export const available = (version: string): string =>
  `Moxlin ${version} is ready. Save your work and finish calls before restarting.`;

export const FIRST_CHECK_DELAY_MS = 15_000;
export const CHECK_INTERVAL_MS = 21_600_000;

export type BannerState =
  | { kind: 'hidden' }
  | { kind: 'available'; text: string }
  | { kind: 'busy'; text: string }
  | { kind: 'notice'; text: string };

export interface OfferedUpdate {
  version: string;
  downloadAndInstall(): Promise<void>;
  close(): Promise<void>;
}

export interface UpdaterDeps {
  storeManaged(): Promise<boolean>;
  check(): Promise<OfferedUpdate | null>;
  relaunch(): Promise<void>;
  installedVersion(): Promise<string>;
  reportFailure(phase: UpdatePhase, detail: string): Promise<void>;
  onChange(state: BannerState): void;
}

const ignore = () => undefined;

export class UpdateController {
  #checking = false;
  #installing = false;
  #installedNotRestarted = false;
  #offer: OfferedUpdate | null = null;

  constructor(private readonly deps: UpdaterDeps) {}

  /** `requested`: the user asked (tray), so every outcome is reported. */
  async check(requested: boolean): Promise<void> {
    if (this.#checking || this.#installing) return;
    if (this.#installedNotRestarted) {
      this.#show({ kind: 'notice', text: UPDATE_TEXTS.installedNotRestarted });
      return;
    }
    this.#checking = true;
    try {
      await this.#runCheck(requested);
    } finally {
      this.#checking = false;
    }
  }

  async install(): Promise<void> {
    const offer = this.#offer;
    if (!offer || this.#installing) return;
    this.#installing = true;
    this.#show({ kind: 'busy', text: UPDATE_TEXTS.installing });
    let installed = false;
    try {
      await offer.downloadAndInstall();
      installed = true;
      await this.deps.relaunch();
    } catch (error) {
      this.deps.reportFailure(installed ? 'restart' : 'install', scrubUpdateFailure(failureText(error))).catch(ignore);
      this.#installedNotRestarted = installed;
      this.#show({ kind: 'notice', text: installed ? UPDATE_TEXTS.installedNotRestarted : UPDATE_TEXTS.installFailed });
    } finally {
      this.#installing = false;
    }
  }

  dismiss(): void {
    if (this.#installing) return;
    this.#offer?.close().catch(ignore);
    this.#offer = null;
    this.#show({ kind: 'hidden' });
  }

  async #runCheck(requested: boolean): Promise<void> {
    const managed = await this.deps.storeManaged().catch(() => false);
    if (managed) {
      if (requested) this.#show({ kind: 'notice', text: UPDATE_TEXTS.storeManaged });
      return;
    }
    let offer: OfferedUpdate | null;
    try {
      offer = await this.deps.check();
    } catch {
      if (requested) this.#show({ kind: 'notice', text: UPDATE_TEXTS.checkFailed });
      return;
    }
    if (offer) {
      if (this.#offer !== offer) this.#offer?.close().catch(ignore);
      this.#offer = offer;
      this.#show({ kind: 'available', text: available(offer.version) });
    } else if (requested) {
      const version = await this.deps.installedVersion().catch(() => '');
      this.#show({ kind: 'notice', text: UPDATE_TEXTS.noUpdate + (version ? ` Installed version: ${version}.` : '') });
    }
  }

  #show(state: BannerState): void {
    this.deps.onChange(state);
  }
}
