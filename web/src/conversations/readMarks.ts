/**
 * The user's read mark in the open conversation: one writer, at most one request at a time,
 * only when the wanted mark is above the confirmed one. Failures back off (1 s doubling to
 * 30 s); an answer saying the user may not mark this conversation gives up. Saved marks are
 * announced so the unread counts refresh.
 */
import type { ConversationApi } from '../stores';
import { timeoutSignal } from '../service/timeouts';

export const READ_TIMEOUT_MS = 15_000;
export const READ_SAVED_EVENT = 'moxlin:read-saved';
const GIVE_UP = new Set([401, 403, 404]);

export const retryDelay = (failures: number): number => Math.min(30_000, 1_000 * 2 ** Math.min(failures, 5));

export interface ReadMarkWriterOptions {
  account: string;
  cid: string;
  api: Pick<ConversationApi, 'post'>;
  announce?: (detail: { account: string; conversation: string }) => void;
  setTimer?: (run: () => void, ms: number) => ReturnType<typeof setTimeout>;
  clearTimer?: (id: ReturnType<typeof setTimeout>) => void;
}

const statusOf = (error: unknown): number =>
  error && typeof error === 'object' && typeof (error as { status?: unknown }).status === 'number' ? (error as { status: number }).status : 0;

const windowAnnounce = (detail: { account: string; conversation: string }) => {
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(READ_SAVED_EVENT, { detail }));
};

export class ReadMarkWriter {
  private wanted = 0;
  private confirmed = 0;
  private failures = 0;
  private running = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private closed = false;

  constructor(private readonly options: ReadMarkWriterOptions) {}

  /** The user has seen messages up to `seq`. */
  read(seq: number): void {
    if (!Number.isSafeInteger(seq) || seq <= this.wanted) return;
    this.wanted = seq;
    this.attempt();
  }

  /** Back online, focus, a new realtime connection: try now if a mark is still owed. */
  attempt(): void {
    if (this.closed || this.running || this.wanted <= this.confirmed) return;
    if (this.timer !== null) (this.options.clearTimer ?? clearTimeout)(this.timer);
    this.timer = null;
    this.running = true;
    const seq = this.wanted;
    this.options.api
      .post<{ last_read_seq?: unknown }>(`/conversations/${encodeURIComponent(this.options.cid)}/read`, { seq }, { signal: timeoutSignal(READ_TIMEOUT_MS) })
      .then(
        (answer) => {
          const saved = typeof answer?.last_read_seq === 'number' ? answer.last_read_seq : seq;
          this.confirmed = Math.max(this.confirmed, saved, seq);
          this.failures = 0;
          (this.options.announce ?? windowAnnounce)({ account: this.options.account, conversation: this.options.cid });
        },
        (error: unknown) => {
          if (GIVE_UP.has(statusOf(error))) this.wanted = this.confirmed;
          else this.failures += 1;
        },
      )
      .finally(() => {
        this.running = false;
        if (this.closed || this.wanted <= this.confirmed) return;
        const delay = this.failures > 0 ? retryDelay(this.failures) : 0;
        this.timer = (this.options.setTimer ?? setTimeout)(() => {
          this.timer = null;
          this.attempt();
        }, delay);
      });
  }

  close(): void {
    this.closed = true;
    if (this.timer !== null) (this.options.clearTimer ?? clearTimeout)(this.timer);
  }
}
