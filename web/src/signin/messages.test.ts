// The sign-in page's failure table: each error code's sentence, the silent cancels, the
// Microsoft organisation hint, and the already-signed-in detail.
import { describe, expect, it } from 'vitest';
import { duplicateDetail, failureView, GENERIC_FAILURE, type FailureContext } from './messages';

const browser: FailureContext = { method: 'google', adding: false, site: 'moxlin.test' };

describe('failure table', () => {
  it.each([
    ['auth/popup-closed-by-user', browser, null, false],
    ['auth/cancelled-popup-request', { ...browser, method: 'microsoft' }, null, false],
    ['auth/account-exists-with-different-credential', { ...browser, method: 'github' },
      'That email already has a Moxlin account, which signs in another way. Use the button you signed in with before (often Google), and GitHub is added to it, so either works from then on.', false],
    ['auth/account-exists-with-different-credential', { ...browser, method: 'microsoft', adding: true },
      'That email already has a Moxlin account, which signs in with another button (often Google). Tap that one and choose the same account, and Microsoft is added to it.', false],
    ['auth/operation-not-allowed', { ...browser, method: 'apple' }, "Apple sign-in isn't switched on yet. Use another way for now.", false],
    ['auth/invalid-email', browser, "That email doesn't look right. Check it and try again.", false],
    ['auth/network-request-failed', { ...browser, method: 'microsoft' }, "We couldn't reach the sign-in service. Check your connection and try again.", false],
    ['auth/popup-blocked', browser, 'Your browser blocked the sign-in window. Allow pop-ups for moxlin.test and try again.', false],
    ['moxlin/no-redirect-result', browser, "That sign-in didn't come back to Moxlin. Try again, or use another way to sign in.", false],
    ['moxlin/redirect-timeout', browser, "That sign-in didn't finish. Try again, or use another way to sign in.", false],
    ['auth/login-blocked', browser, 'The desktop sign-in did not match the approved account.', false],
    ['auth/internal-error', browser, GENERIC_FAILURE, false],
    ['auth/internal-error', { ...browser, method: 'microsoft' }, GENERIC_FAILURE, true],
    ['moxlin/redirect-timeout', { ...browser, method: 'microsoft' }, "That sign-in didn't finish. Try again, or use another way to sign in.", true],
  ] as [string, FailureContext, string | null, boolean][])('%s with %j', (code, context, message, microsoftHint) => {
    expect(failureView(code, context)).toEqual({ message, microsoftHint });
  });
});

describe('an added account that was already here', () => {
  it.each([
    ['google', 'That signed in as Ada Lovelace (ada@moxlin.test), who is already signed in here. Try again and choose your other account: on Google\'s page tap it, or "Use another account".'],
    ['github', 'That signed in as Ada Lovelace (ada@moxlin.test), who is already signed in here. Try again and choose your other account: on GitHub\'s page tap it, or "Use another account".'],
    ['apple', 'That signed in as Ada Lovelace (ada@moxlin.test), who is already signed in here. Apple only offers the Apple ID on this device, so add the other account with Google, Microsoft or an email link.'],
  ] as const)('%s', (method, detail) => {
    expect(duplicateDetail(method, 'Ada Lovelace', 'ada@moxlin.test')).toBe(detail);
  });
});
