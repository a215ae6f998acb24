/**
 * How the message list reads: a separator where the day changes, the author's name only where
 * a new run of messages begins, and each reader's mark under the last message they have read.
 */
import type { Message } from '../stores';

export type MessageRow =
  | { kind: 'day'; key: string; label: string }
  | { kind: 'message'; key: string; message: Message; startsRun: boolean }
  /** Messages are missing just above the message with seq `before`; the reader can bring them in. */
  | { kind: 'gap'; key: string; before: number };

/** Messages of one author closer together than this read as one run. */
export const RUN_GAP_MS = 5 * 60_000;

const timeOf = (message: Message): number => {
  const t = Date.parse(message.created_at);
  return Number.isFinite(t) ? t : 0;
};

/** The local calendar day of a time, as a key. */
export function dayKey(time: number): string {
  const d = new Date(time);
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
}

/** "Today", "Yesterday", or the date ("Monday 3 March", with the year when not this year). */
export function dayLabel(time: number, now: number): string {
  if (dayKey(time) === dayKey(now)) return 'Today';
  const yesterday = new Date(now);
  yesterday.setDate(yesterday.getDate() - 1);
  if (dayKey(time) === dayKey(yesterday.getTime())) return 'Yesterday';
  const sameYear = new Date(time).getFullYear() === new Date(now).getFullYear();
  return new Date(time).toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long', ...(sameYear ? {} : { year: 'numeric' }) });
}

/** A message's clock time, as the message list shows it. */
export const timeLabel = (iso: string): string => {
  const t = Date.parse(iso);
  return Number.isFinite(t) ? new Date(t).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }) : '';
};

const RECENT_DAYS_MS = 6 * 86_400_000;

/** The time beside a chat in the list: the clock time today, "Yesterday", the weekday this past week, else the date. */
export function chatTimeLabel(iso: string, now: number): string {
  const time = Date.parse(iso);
  if (!Number.isFinite(time)) return '';
  if (dayKey(time) === dayKey(now)) return timeLabel(iso);
  const day = dayLabel(time, now);
  if (day === 'Yesterday') return day;
  const date = new Date(time);
  if (now - time < RECENT_DAYS_MS) return date.toLocaleDateString(undefined, { weekday: 'short' });
  const sameYear = date.getFullYear() === new Date(now).getFullYear();
  return date.toLocaleDateString(undefined, { day: 'numeric', month: 'short', ...(sameYear ? {} : { year: 'numeric' }) });
}

/** The rows of a list already in seq order; `gapsBefore` holds the seqs that missing history precedes. */
export function messageRows(messages: readonly Message[], now: number, gapsBefore: ReadonlySet<number> = new Set()): MessageRow[] {
  const rows: MessageRow[] = [];
  let previous: Message | null = null;
  for (const message of messages) {
    const time = timeOf(message);
    const day = dayKey(time);
    const gap = gapsBefore.has(message.seq);
    if (gap) rows.push({ kind: 'gap', key: `gap-${message.seq}`, before: message.seq });
    const newDay = previous === null || dayKey(timeOf(previous)) !== day;
    if (newDay) rows.push({ kind: 'day', key: `day-${day}`, label: dayLabel(time, now) });
    const startsRun =
      newDay ||
      gap ||
      previous === null ||
      previous.author_id !== message.author_id ||
      Boolean(previous.notice) ||
      time - timeOf(previous) > RUN_GAP_MS ||
      Boolean(message.reply_to);
    rows.push({ kind: 'message', key: message.id, message, startsRun });
    previous = message;
  }
  return rows;
}
