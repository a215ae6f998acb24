/**
 * The Auth emulator's identity operations the sign-in routes need: send an email sign-in link,
 * make one to hand out, look a user up, and tell whose refresh token this is; and, for the dev
 * mailbox, the mails the emulator would have sent. Calls go with the emulator's owner credential,
 * as the Admin SDK's would with a service account. Failures come back as results whose sentences
 * never repeat a link, token or code.
 */
import { failed, ok, type Result } from '../http/failure.js';
import type { Settings } from '../settings.js';

const TIME_LIMIT_MS = 10_000;

export const LINK_SEND_FAILED = "We couldn't send that link. Try again in a moment.";
const UNREACHABLE = 'The sign-in service does not answer right now. Try again in a moment.';
export const EMULATOR_ONLY =
  'This stand-in of the service makes sign-in links only through the Auth emulator; run it with MOXLIN_AUTH_MODE=emulator.';

interface ToolkitError {
  error?: { message?: unknown };
}

/** One mail the emulator would have sent: its list of out-of-band codes, as it reports them. */
export interface OutOfBandCode {
  email: string;
  /** The address an email change goes to (only for that kind). */
  newEmail?: string;
  /** EMAIL_SIGNIN, PASSWORD_RESET, VERIFY_EMAIL, VERIFY_AND_CHANGE_EMAIL, RECOVER_EMAIL. */
  requestType: string;
  oobCode: string;
  oobLink: string;
}

export interface ToolkitObserver {
  /** A link made to be answered rather than mailed (the emulator lists it with the mails). */
  linkHandedOut?(link: string): void;
}

type CallInit = { method: 'GET'; owner: boolean } | { method: 'POST'; body: string; contentType: string; owner: boolean };

export class IdentityToolkit {
  constructor(
    private readonly settings: Pick<Settings, 'authEmulatorHost' | 'projectId' | 'authMode'>,
    private readonly observer: ToolkitObserver = {},
  ) {}

  private async call<T>(path: string, init: CallInit): Promise<Result<T>> {
    if (this.settings.authMode !== 'emulator') return failed(500, 'internal', EMULATOR_ONLY);
    const headers: Record<string, string> = init.owner ? { Authorization: 'Bearer owner' } : {};
    if (init.method === 'POST') headers['Content-Type'] = init.contentType;
    let response: Response;
    try {
      response = await fetch(`http://${this.settings.authEmulatorHost}${path}`, {
        method: init.method,
        headers,
        body: init.method === 'POST' ? init.body : undefined,
        signal: AbortSignal.timeout(TIME_LIMIT_MS),
      });
    } catch {
      return failed(500, 'internal', UNREACHABLE);
    }
    const body = (await response.json().catch(() => null)) as (T & ToolkitError) | null;
    if (response.ok && body) return ok(body);
    // The emulator's reason is a constant such as "INVALID_EMAIL", sometimes followed by detail
    // that may quote what was sent; only the constant is kept.
    const reason = typeof body?.error?.message === 'string' ? body.error.message.split(/[\s:]/)[0]! : `HTTP ${response.status}`;
    return failed(response.status >= 500 ? 500 : 400, response.status >= 500 ? 'internal' : 'bad_request', reasonSentence(reason));
  }

  private admin<T>(operation: string, body: unknown): Promise<Result<T>> {
    const path = `/identitytoolkit.googleapis.com/v1/projects/${encodeURIComponent(this.settings.projectId)}/accounts:${operation}`;
    return this.call<T>(path, { method: 'POST', body: JSON.stringify(body), contentType: 'application/json', owner: true });
  }

  /**
   * Every out-of-band code the emulator holds for the project, oldest first: the mails it would
   * have sent, and the links made to be handed out. It drops a code once it is used.
   */
  async outOfBandCodes(): Promise<Result<OutOfBandCode[]>> {
    const listed = await this.call<{ oobCodes?: unknown }>(`/emulator/v1/projects/${encodeURIComponent(this.settings.projectId)}/oobCodes`, {
      method: 'GET',
      owner: false,
    });
    if (!listed.ok) return listed;
    const codes = Array.isArray(listed.value.oobCodes) ? listed.value.oobCodes : [];
    return ok(codes.filter(isOutOfBandCode));
  }

  /** Sends an email sign-in link (the emulator keeps it in its list of out-of-band codes). */
  async sendSignInLink(email: string, continueUrl: string): Promise<Result<void>> {
    const sent = await this.admin('sendOobCode', { requestType: 'EMAIL_SIGNIN', email, continueUrl, canHandleCodeInApp: true });
    return sent.ok ? ok(undefined) : sent;
  }

  /** Makes an email sign-in link and answers it instead of sending it. */
  async signInLink(email: string, continueUrl: string): Promise<Result<string>> {
    const made = await this.admin<{ oobLink?: unknown }>('sendOobCode', { requestType: 'EMAIL_SIGNIN', email, continueUrl, returnOobLink: true });
    if (!made.ok) return made;
    const link = made.value.oobLink;
    if (typeof link !== 'string' || link === '') return failed(500, 'internal', 'The sign-in service made no link. Try again in a moment.');
    this.observer.linkHandedOut?.(link);
    return ok(link);
  }

  /** The current email of an identity user, null when the user has none; 404 when unknown. */
  async emailOf(uid: string): Promise<Result<string | null>> {
    const found = await this.admin<{ users?: { email?: unknown }[] }>('lookup', { localId: [uid] });
    if (!found.ok) return found;
    const user = found.value.users?.[0];
    if (!user) return failed(404, 'not_found', 'This account is not known to the sign-in service. Sign in again.');
    return ok(typeof user.email === 'string' && user.email !== '' ? user.email : null);
  }

  /** The uid a refresh token belongs to (exchanging it proves it is live). */
  async refreshTokenOwner(refreshToken: string, apiKey: string): Promise<Result<string>> {
    const path = `/securetoken.googleapis.com/v1/token?key=${encodeURIComponent(apiKey)}`;
    const body = new URLSearchParams({ grant_type: 'refresh_token', refresh_token: refreshToken }).toString();
    const exchanged = await this.call<{ user_id?: unknown }>(path, { method: 'POST', body, contentType: 'application/x-www-form-urlencoded', owner: false });
    if (!exchanged.ok) return exchanged.failure.status === 400 ? failed(400, 'bad_request', 'That sign-in could not be confirmed. Sign in again.') : exchanged;
    const uid = exchanged.value.user_id;
    return typeof uid === 'string' && uid !== '' ? ok(uid) : failed(500, 'internal', 'The sign-in service named no account. Try again in a moment.');
  }
}

function isOutOfBandCode(value: unknown): value is OutOfBandCode {
  if (typeof value !== 'object' || value === null) return false;
  const code = value as Record<string, unknown>;
  const texts = ['email', 'requestType', 'oobCode', 'oobLink'].every((key) => typeof code[key] === 'string' && code[key] !== '');
  return texts && (code.newEmail === undefined || typeof code.newEmail === 'string');
}

function reasonSentence(reason: string): string {
  switch (reason) {
    case 'INVALID_EMAIL':
    case 'MISSING_EMAIL':
      return "That email doesn't look right. Check it and try again.";
    case 'INVALID_CONTINUE_URI':
      return 'The address to come back to after the link is not valid.';
    case 'OPERATION_NOT_ALLOWED':
      return 'Email links are switched off for this project.';
    default:
      return 'The sign-in service refused that request. Try again in a moment.';
  }
}
