/** What the invitation dialog says and allows, from its choices and the service's answer. */
import type { InviteAnswer } from '../service/meetingCalls';

/** People and guests together in one sending. */
export const INVITE_LIMIT = 30;
export const INVITE_LIMIT_TEXT = 'Choose up to 30 people and guests. Narrow the search to select fewer people.';

const REMINDER_LEAD_MS = 10 * 60_000;

/** The reminder is offered only for a meeting more than ten minutes ahead. */
export function offerReminder(scheduledFor: string | null, now: number): boolean {
  const start = scheduledFor ? Date.parse(scheduledFor) : NaN;
  return Number.isFinite(start) && start - now > REMINDER_LEAD_MS;
}

/** The e-mail addresses in a typed list (commas, semicolons, spaces or lines between them). */
export function emailsIn(typed: string): { emails: string[]; wrong: string[] } {
  const parts = [...new Set(typed.split(/[\s,;]+/).map((p) => p.trim().toLowerCase()).filter(Boolean))];
  const valid = (p: string) => /^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(p);
  return { emails: parts.filter(valid), wrong: parts.filter((p) => !valid(p)) };
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The sentence after "Send invites". */
export function inviteStatus(answer: InviteAnswer): string {
  let status: string;
  if (answer.emailed > 0) status = `${counted(answer.emailed, 'invitation email', 'invitation emails')} sent.`;
  else if (answer.emailQueued > 0) status = `${counted(answer.emailQueued, 'invitation email', 'invitation emails')} queued for delivery.`;
  else status = 'Meeting invitations saved.';
  if (answer.remindersQueued > 0) {
    status += ` ${counted(answer.remindersQueued, 'reminder email is', 'reminder emails are')} scheduled.`;
  }
  if (answer.remindersFailed > 0) status += ' The invitation was saved, but its reminder could not be scheduled.';
  if (answer.emailFailed > 0) {
    status += ` ${counted(answer.emailFailed, 'invitation email could', 'invitation emails could')} not be sent. The meeting invitations were saved. Share the meeting link while email delivery is unavailable.`;
  }
  return status;
}
