/**
 * Every sentence the sign-in pages show for a failure, chosen by the error's code. The user
 * closing a sign-in (or a popup replaced by a newer one) is no failure: nothing is shown and
 * nothing is reported.
 */
import { POPUP_CLOSED_BY_USER } from '../bridge/commands';
import { nameWithEmail } from '../session/names';
import { SIGN_IN_BLOCKED } from '../session/slotClient';
import { methodLabel, PROVIDER_LABEL, type SignInMethod, type SignInProvider } from './providers';

export const CANCELLED_POPUP_REQUEST = 'auth/cancelled-popup-request';
export const ACCOUNT_EXISTS = 'auth/account-exists-with-different-credential';
export const NO_REDIRECT_RESULT = 'moxlin/no-redirect-result';
export const REDIRECT_TIMEOUT = 'moxlin/redirect-timeout';

const SILENT_CODES = new Set([POPUP_CLOSED_BY_USER, CANCELLED_POPUP_REQUEST]);

export const isSilentFailure = (code: string): boolean => SILENT_CODES.has(code);

export const GENERIC_FAILURE = "That sign-in didn't work. Try again, or use another method.";
export const EMAIL_LINK_SEND_FAILED = "We couldn't send that link. Try again in a moment.";
export const DESKTOP_MISMATCH = 'The desktop sign-in did not match the approved account.';
export const MICROSOFT_APPROVAL_HINT =
  'At work, Microsoft may say an admin must approve Moxlin first. Send your IT admin this page; they approve once for everyone:';

export interface FailureContext {
  /** The method that failed (null when unknown). */
  method: SignInMethod | null;
  adding: boolean;
  /** The public site's domain, named in the pop-up advice. */
  site: string;
}

export interface FailureView {
  /** The sentence to show, or null for a failure the user caused on purpose. */
  message: string | null;
  /** Microsoft failures that may be an organisation's missing approval get the approval hint. */
  microsoftHint: boolean;
}

// Microsoft failures these codes explain are not about an organisation's approval.
const NOT_APPROVAL_CODES = new Set([ACCOUNT_EXISTS, 'auth/operation-not-allowed', 'auth/popup-blocked', 'auth/network-request-failed', ...SILENT_CODES]);

function messageOf(code: string, { method, adding, site }: FailureContext): string {
  const name = method ? methodLabel(method) : 'That method';
  switch (code) {
    case ACCOUNT_EXISTS:
      return adding
        ? `That email already has a Moxlin account, which signs in with another button (often Google). Tap that one and choose the same account, and ${name} is added to it.`
        : `That email already has a Moxlin account, which signs in another way. Use the button you signed in with before (often Google), and ${name} is added to it, so either works from then on.`;
    case 'auth/operation-not-allowed':
      return `${name} sign-in isn't switched on yet. Use another way for now.`;
    case 'auth/invalid-email':
      return "That email doesn't look right. Check it and try again.";
    case 'auth/network-request-failed':
      return "We couldn't reach the sign-in service. Check your connection and try again.";
    case 'auth/popup-blocked':
      return `Your browser blocked the sign-in window. Allow pop-ups for ${site} and try again.`;
    case NO_REDIRECT_RESULT:
      return "That sign-in didn't come back to Moxlin. Try again, or use another way to sign in.";
    case REDIRECT_TIMEOUT:
      return "That sign-in didn't finish. Try again, or use another way to sign in.";
    case SIGN_IN_BLOCKED:
      return DESKTOP_MISMATCH;
    default:
      return GENERIC_FAILURE;
  }
}

export function failureView(code: string, context: FailureContext): FailureView {
  if (isSilentFailure(code)) return { message: null, microsoftHint: false };
  return { message: messageOf(code, context), microsoftHint: context.method === 'microsoft' && !NOT_APPROVAL_CODES.has(code) };
}

/** The detail of "Already signed in" when an added account was one this browser already had. */
export function duplicateDetail(method: SignInMethod | null, name: string, email: string): string {
  const who = `That signed in as ${nameWithEmail(name, email)}, who is already signed in here.`;
  if (method === 'apple') return `${who} Apple only offers the Apple ID on this device, so add the other account with Google, Microsoft or an email link.`;
  if (method && method !== 'email') {
    return `${who} Try again and choose your other account: on ${PROVIDER_LABEL[method as SignInProvider]}'s page tap it, or "Use another account".`;
  }
  return `${who} Try again with the email of your other account.`;
}

/** Typing the code from a link opened elsewhere. */
export const RELAY_CODE_MESSAGES = {
  unchecked: 'That code could not be checked. Ask for a new sign-in link.',
  noLink: 'That sign-in could not be completed. Ask for a new sign-in link.',
  timeout: 'Checking that code took too long. Check your connection and ask for a new sign-in link.',
  network: 'We could not check that code. Check your connection and try again.',
} as const;

/** Opening an email link. */
export const LINK_EMAIL_MISMATCH = "That email doesn't match the link. Check it and try again.";
export const LINK_EXPIRED = 'That link has expired or was already used. Ask for a new one.';

export const HAND_OFF_INVALID = 'This desktop sign-in request is invalid. Start again in the Moxlin desktop app.';
export const MOBILE_HAND_OFF_INVALID = 'This mobile sign-in request is invalid. Start again in the Moxlin mobile app.';
export const BROWSER_ACCOUNTS_FULL = 'Your browser account list is full. Remove an unused browser sign-in and try again.';
export const DESKTOP_RETURN_FAILED = 'Could not return to Moxlin. Go back to the desktop app and try again.';
export const MOBILE_RETURN_FAILED = 'Could not return to the Moxlin app. Go back to the app and try again.';
