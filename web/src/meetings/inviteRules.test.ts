import { describe, expect, it } from 'vitest';
import type { InviteAnswer } from '../service/meetingCalls';
import { emailsIn, inviteStatus, offerReminder } from './inviteRules';

const answer = (a: Partial<InviteAnswer>): InviteAnswer => ({ emailed: 0, emailQueued: 0, remindersQueued: 0, remindersFailed: 0, emailFailed: 0, guests: [], ...a });

describe('invitations', () => {
  it.each([
    [{ emailed: 1 }, '1 invitation email sent.'],
    [{ emailed: 3, remindersQueued: 1 }, '3 invitation emails sent. 1 reminder email is scheduled.'],
    [{ emailQueued: 2, remindersQueued: 2 }, '2 invitation emails queued for delivery. 2 reminder emails are scheduled.'],
    [{}, 'Meeting invitations saved.'],
    [{ remindersFailed: 1 }, 'Meeting invitations saved. The invitation was saved, but its reminder could not be scheduled.'],
    [
      { emailed: 1, emailFailed: 2 },
      '1 invitation email sent. 2 invitation emails could not be sent. The meeting invitations were saved. Share the meeting link while email delivery is unavailable.',
    ],
  ])('%j reads "%s"', (counts, status) => {
    expect(inviteStatus(answer(counts))).toBe(status);
  });

  it('offers the reminder only more than ten minutes ahead', () => {
    const now = Date.parse('2026-12-15T14:00:00Z');
    expect(offerReminder('2026-12-15T14:11:00Z', now)).toBe(true);
    expect(offerReminder('2026-12-15T14:10:00Z', now)).toBe(false);
    expect(offerReminder(null, now)).toBe(false);
  });

  it('reads typed addresses and names the ones that are not', () => {
    expect(emailsIn('a@x.test, B@x.test;\nnope a@x.test')).toEqual({ emails: ['a@x.test', 'b@x.test'], wrong: ['nope'] });
  });
});
