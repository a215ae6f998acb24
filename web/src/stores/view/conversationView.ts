/**
 * One open conversation of the signed-in user, independent of any screen: it shows the local copy
 * at once, merges the service's pages, writes the list back, pages through older history, follows
 * realtime events and sends through the outbox. Screens read `getState()` and call its actions.
 */
import { segment } from '../../service/ids';
import { isServiceError } from '../../service/serviceError';
import { MESSAGE_PAGE_TIMEOUT_MS, timeoutSignal } from '../../service/timeouts';
import { hasRealSeq, isMessageLike, isPending, type Message } from '../messageTypes';
import type { MessageStore } from '../messages/messageStoreClient';
import { deliveredOwnIds, forgetDelivered } from '../outbox/deliveredCopies';
import type { Outbox } from '../outbox/outboxClient';
import { OTHER_ACCOUNT_MESSAGE, OUTGOING_NOT_SAVED, OUTGOING_SAVE_FAILED } from '../outbox/outboxTexts';
import { serviceConversationApi, type ConversationApi } from './conversationApi';
import {
  highestRealSeq,
  lowestRealSeq,
  mergeFields,
  mergeMessages,
  outboxToShow,
  receiptGroups,
} from './mergeMessages';
import { composePendingMessage, type Author, type Draft } from './pendingMessage';
import { historyGaps, pageRange, sameGaps, SeqCoverage, type HistoryGap, type PageRequest } from './seqCoverage';
import { browserEnvironment, type ViewEnvironment } from './viewEnvironment';
import { CHAT_LOAD_FAILED, CHAT_UNAVAILABLE } from './viewTexts';

export const FIRST_PAGE = 50;
export const CATCH_UP_PAGE = 100;
export const WRITE_BACK_DELAY_MS = 250;
export const REFRESH_INTERVAL_MS = 15_000;

export interface ReadMark {
  user_id: string;
  last_read_seq: number;
  [field: string]: unknown;
}

export interface ConversationViewState {
  status: 'loading' | 'ready' | 'error';
  messages: Message[];
  /** Older history exists on the service. */
  hasMore: boolean;
  reads: ReadMark[];
  /** Why the conversation could not be loaded or is gone. */
  error: string | null;
  /** Why older history could not be shown. */
  olderError: string | null;
  /** Holes in the shown history (by seq) that `fillGap` brings in; oldest first. */
  gaps: HistoryGap[];
  /** Why a gap could not be filled. */
  gapError: string | null;
  /** The user left this conversation elsewhere: the screen returns to the chat list. */
  left: boolean;
}

export interface ConversationViewOptions {
  /** The signed-in user's service id. */
  account: string;
  cid: string;
  author: Author;
  store: Pick<MessageStore, 'read' | 'readBefore' | 'write' | 'remove'>;
  outbox: Outbox;
  api?: ConversationApi;
  environment?: ViewEnvironment;
  newId?: () => string;
  now?: () => Date;
}

export type SendOutcome = { ok: true; id: string } | { ok: false; error: string };

interface MessagePageAnswer {
  messages?: unknown;
  has_more?: unknown;
  reads?: unknown;
}

const GONE_STATUSES = new Set([403, 404]);
const isGone = (error: unknown): boolean => isServiceError(error) && GONE_STATUSES.has(error.status);
const messageOf = (error: unknown): string | null => (error instanceof Error && error.message ? error.message : null);
const listOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function readMarksOf(value: unknown): ReadMark[] {
  return listOf(value).filter(
    (r): r is ReadMark => !!r && typeof r === 'object' && typeof (r as ReadMark).user_id === 'string' && typeof (r as ReadMark).last_read_seq === 'number',
  );
}

export class ConversationView {
  private state: ConversationViewState = {
    status: 'loading',
    messages: [],
    hasMore: false,
    reads: [],
    error: null,
    olderError: null,
    gaps: [],
    gapError: null,
    left: false,
  };
  /** Seq ranges the service's answers listed in full, so a hole there is no gap. */
  private readonly coverage = new SeqCoverage();
  private readonly listeners = new Set<() => void>();
  private readonly api: ConversationApi;
  private readonly environment: ViewEnvironment;
  private readonly inFlight = new Set<string>();
  private highest = 0;
  /** Raised whenever the shown list is discarded; answers begun before are dropped. */
  private epoch = 0;
  private closed = false;
  private writeTimer: ReturnType<typeof setTimeout> | null = null;
  private refreshTimer: ReturnType<typeof setInterval> | null = null;
  private stopWaking: (() => void) | null = null;
  private receiptsRunning = false;
  private receiptsAgain = false;
  private readonly base: string;

  constructor(private readonly options: ConversationViewOptions) {
    this.api = options.api ?? serviceConversationApi;
    this.environment = options.environment ?? browserEnvironment;
    this.base = `/conversations/${segment(options.cid)}`;
  }

  getState = (): ConversationViewState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private get account(): string {
    return this.options.account;
  }

  private setState(patch: Partial<ConversationViewState>): void {
    if (this.closed) return;
    const listChanged = patch.messages !== undefined && patch.messages !== this.state.messages;
    const next = { ...this.state, ...patch };
    const gaps = historyGaps(next.messages, this.coverage);
    this.state = sameGaps(gaps, next.gaps) ? next : { ...next, gaps };
    if (listChanged) this.scheduleWriteBack();
    for (const listener of [...this.listeners]) listener();
  }

  private live(epoch: number): boolean {
    return !this.closed && epoch === this.epoch;
  }

  private firstPage(query = `limit=${FIRST_PAGE}`): Promise<MessagePageAnswer> {
    return this.api.get<MessagePageAnswer>(`${this.base}/messages?${query}`, { signal: timeoutSignal(MESSAGE_PAGE_TIMEOUT_MS) });
  }

  /** Merges incoming messages, lets the outbox go of what the service now holds, and remembers the highest seq. */
  private merge(incoming: unknown[]): void {
    forgetDelivered(this.options.outbox, this.account, incoming.filter((m) => isMessageLike(m) && m.conversation_id === this.options.cid));
    const messages = mergeMessages(this.state.messages, incoming, this.options.cid);
    this.highest = highestRealSeq(messages, this.highest);
    this.setState({ messages });
  }

  /** A service page: what it lists completely is remembered before its messages are merged. */
  private takePage(request: PageRequest, answer: MessagePageAnswer): void {
    const incoming = listOf(answer.messages).filter((m): m is Message => isMessageLike(m) && m.conversation_id === this.options.cid);
    this.coverage.add(pageRange(request, incoming.filter(hasRealSeq).map((m) => m.seq), answer.has_more === true));
    this.merge(incoming);
  }

  private async unsentHere(): Promise<Message[]> {
    try {
      return await this.options.outbox.read(this.account, this.options.cid);
    } catch {
      return []; // an outbox that cannot be read counts as empty
    }
  }

  async open(): Promise<void> {
    const epoch = ++this.epoch;
    this.coverage.clear();
    this.setState({ status: 'loading', messages: [], hasMore: false, reads: [], error: null, olderError: null, gapError: null });
    const remote = this.firstPage().then(
      (answer) => ({ ok: true as const, answer }),
      (error: unknown) => ({ ok: false as const, error }),
    );
    const [stored, unsent] = await Promise.all([this.options.store.read(this.account, this.options.cid).catch(() => null), this.unsentHere()]);
    if (!this.live(epoch)) return;
    // A message the device already holds the service's copy of was delivered: never "Not sent.".
    const storedMessages = stored?.messages ?? [];
    const unsentIds = new Set(unsent.map((m) => m.id));
    forgetDelivered(this.options.outbox, this.account, storedMessages.filter((m) => unsentIds.has(m.id)));
    const storedHere = new Set(deliveredOwnIds(storedMessages, this.account));
    const shown = mergeMessages(storedMessages, outboxToShow(unsent, storedHere, this.inFlight), this.options.cid);
    this.highest = highestRealSeq(shown, this.highest);
    const hadSomething = (stored !== null && stored.messages.length > 0) || unsent.length > 0;
    this.setState({ messages: shown, hasMore: stored?.hasMore ?? false, status: hadSomething ? 'ready' : 'loading' });
    this.startWatching();

    const result = await remote;
    if (!this.live(epoch)) return;
    if (!result.ok) return this.firstLoadFailed(result.error);
    this.takeFirstPage(result.answer, unsent);
  }

  private takeFirstPage(answer: MessagePageAnswer, unsent: Message[]): void {
    const recovering = this.state.status !== 'ready';
    this.takePage({ newest: true }, answer);
    const listed = new Set(listOf(answer.messages).filter(isMessageLike).map((m) => m.id));
    this.merge(outboxToShow(unsent, listed, this.inFlight));
    this.setState({ hasMore: answer.has_more === true, reads: readMarksOf(answer.reads), status: 'ready', error: null });
    // Whatever was merged while the view was not ready was never written back nor marked delivered.
    if (recovering) this.scheduleWriteBack();
  }

  private firstLoadFailed(error: unknown): void {
    if (isGone(error)) {
      void this.discard(messageOf(error) ?? CHAT_LOAD_FAILED);
      return;
    }
    // Unreachable or failing: keep what the device holds (stored and unsent messages) beside the error.
    this.setState({ status: 'error', error: messageOf(error) ?? CHAT_LOAD_FAILED });
  }

  /** Drops the shown list and the stored copy: the user has no access any more. */
  private async discard(error: string): Promise<void> {
    this.epoch++;
    this.coverage.clear();
    this.setState({ messages: [], hasMore: false, status: 'error', error });
    await this.options.store.remove(this.account, this.options.cid).catch(() => undefined);
  }

  /** Access or membership changed: discard everything and load the first page afresh. */
  async reload(): Promise<void> {
    const epoch = ++this.epoch;
    this.coverage.clear();
    this.setState({ messages: [], hasMore: false, status: 'loading', error: null, olderError: null, gapError: null });
    await this.options.store.remove(this.account, this.options.cid).catch(() => undefined);
    try {
      const [answer, unsent] = await Promise.all([this.firstPage(), this.unsentHere()]);
      if (this.live(epoch)) this.takeFirstPage(answer, unsent);
    } catch {
      if (this.live(epoch)) this.setState({ messages: [], status: 'error', error: CHAT_UNAVAILABLE });
    }
  }

  private scheduleWriteBack(): void {
    if (this.writeTimer !== null) clearTimeout(this.writeTimer);
    this.writeTimer = setTimeout(() => {
      this.writeTimer = null;
      void this.writeBack();
    }, WRITE_BACK_DELAY_MS);
  }

  private async writeBack(): Promise<void> {
    if (this.closed || this.state.status !== 'ready') return;
    const saved = await this.options.store.write(this.account, this.options.cid, this.state.messages, this.state.hasMore);
    if (saved && this.highest > 0 && !this.closed) {
      await this.api.post(`${this.base}/delivered`, { seq: this.highest }).catch(() => undefined);
    }
  }

  async loadOlder(): Promise<void> {
    const epoch = this.epoch;
    const lowest = lowestRealSeq(this.state.messages);
    if (lowest === null) return;
    this.setState({ olderError: null });
    const local = await this.options.store.readBefore(this.account, this.options.cid, lowest).catch(() => null);
    if (!this.live(epoch)) return;
    const hadLocal = (local?.messages.length ?? 0) > 0;
    if (local && hadLocal) this.merge(local.messages);
    try {
      const answer = await this.firstPage(`limit=${FIRST_PAGE}&before_seq=${lowest}`);
      if (!this.live(epoch)) return;
      this.takePage({ before: lowest }, answer);
      this.setState({ hasMore: answer.has_more === true });
    } catch (error) {
      if (!this.live(epoch)) return;
      if (isGone(error)) return void (await this.discard(CHAT_UNAVAILABLE));
      if (!hadLocal) this.setState({ olderError: messageOf(error) ?? CHAT_LOAD_FAILED });
    }
  }

  /**
   * One page of the history missing below the shown message with seq `before`: what the device
   * holds of it at once, then the service's page. Repeated, it closes the gap.
   */
  async fillGap(before: number): Promise<void> {
    const epoch = this.epoch;
    const gap = this.state.gaps.find((g) => g.before === before);
    if (!gap) return;
    this.setState({ gapError: null });
    const local = await this.options.store.readBefore(this.account, this.options.cid, before).catch(() => null);
    if (!this.live(epoch)) return;
    // Stored messages below the gap are shown already or belong to older history.
    this.merge((local?.messages ?? []).filter((m) => m.seq > gap.after));
    try {
      const answer = await this.firstPage(`limit=${FIRST_PAGE}&before_seq=${before}`);
      if (this.live(epoch)) this.takePage({ before }, answer);
    } catch (error) {
      if (!this.live(epoch)) return;
      if (isGone(error)) return void (await this.discard(CHAT_UNAVAILABLE));
      this.setState({ gapError: messageOf(error) ?? CHAT_LOAD_FAILED });
    }
  }

  /**
   * The first page again, then the receipts of the user's own messages. A view whose first page
   * failed takes this one as its first page and so becomes ready.
   */
  async refresh(): Promise<void> {
    const epoch = this.epoch;
    try {
      const answer = await this.firstPage();
      if (!this.live(epoch)) return;
      if (this.state.status !== 'ready') {
        this.takeFirstPage(answer, []);
      } else {
        this.takePage({ newest: true }, answer);
        const reads = readMarksOf(answer.reads);
        if (reads.length) this.setState({ reads });
      }
    } catch (error) {
      if (this.live(epoch) && isGone(error)) return void (await this.discard(CHAT_UNAVAILABLE));
      return; // the next refresh tries again
    }
    await this.refreshReceipts();
  }

  /**
   * After the realtime channel (re)connects: fetch what came since the highest seq shown. Without
   * a first page yet there is nothing to catch up from, so the first page is asked for instead.
   */
  async onConnected(): Promise<void> {
    if (this.state.status === 'loading') return; // the first page is on its way
    if (this.state.status === 'error') return this.refresh();
    const epoch = this.epoch;
    try {
      for (;;) {
        const from = this.highest;
        const answer = await this.firstPage(`after_seq=${from}&limit=${CATCH_UP_PAGE}`);
        if (!this.live(epoch)) return;
        this.takePage({ after: from }, answer);
        if (answer.has_more !== true || this.highest <= from) return;
      }
    } catch (error) {
      if (this.live(epoch) && isGone(error)) await this.discard(CHAT_UNAVAILABLE);
    }
  }

  /** Delivery receipts of the user's own messages; runs coalesce into at most one more. */
  async refreshReceipts(): Promise<void> {
    if (this.receiptsRunning) {
      this.receiptsAgain = true;
      return;
    }
    this.receiptsRunning = true;
    try {
      do {
        this.receiptsAgain = false;
        const epoch = this.epoch;
        for (const ids of receiptGroups(this.state.messages, this.account)) {
          const answer = await this.api
            .get<{ messages?: unknown }>(`${this.base}/receipts?ids=${ids.map(segment).join(',')}`, { signal: timeoutSignal(MESSAGE_PAGE_TIMEOUT_MS) })
            .catch(() => null);
          if (!this.live(epoch)) return;
          if (answer) this.setState({ messages: mergeFields(this.state.messages, listOf(answer.messages)) });
        }
      } while (this.receiptsAgain && !this.closed);
    } finally {
      this.receiptsRunning = false;
    }
  }

  /** Messages background sync stored for this conversation. */
  onStoredMessages(messages: unknown[]): void {
    this.merge(messages);
  }

  /** A realtime event of the account. */
  onRealtimeEvent(event: { type: string } & Record<string, unknown>): void {
    if (this.closed) return;
    const here = event.conversation_id === this.options.cid;
    switch (event.type) {
      case 'connected':
        void this.onConnected();
        return;
      case 'message.created':
      case 'message.updated':
      case 'message.deleted':
        if (isMessageLike(event.message)) this.merge([event.message]);
        return;
      case 'read.updated':
        if (here && typeof event.user_id === 'string' && typeof event.last_read_seq === 'number') {
          const mark = { user_id: event.user_id, last_read_seq: event.last_read_seq };
          this.setState({ reads: [...this.state.reads.filter((r) => r.user_id !== mark.user_id), mark] });
        }
        return;
      case 'delivered.updated':
        if (here) void this.refreshReceipts();
        return;
      case 'conversation.personal':
        if (here && event.left === true) this.setState({ left: true });
        if (here) void this.reload();
        return;
      case 'conversation.members':
      case 'conversation.merged':
        if (here) void this.reload();
        return;
      case 'space.access_changed':
      case 'files.permissions_changed':
        void this.reload();
        return;
      default:
        return;
    }
  }

  /** Composes a message, keeps it in the outbox, then sends it. A failure keeps the draft. */
  async send(draft: Draft): Promise<SendOutcome> {
    const id = this.options.newId?.() ?? crypto.randomUUID();
    const message = composePendingMessage(this.options.cid, this.options.author, draft, id, this.options.now?.() ?? new Date());
    if (message.author_id !== this.account) return { ok: false, error: OTHER_ACCOUNT_MESSAGE };
    try {
      await this.options.outbox.save(this.account, message);
    } catch (error) {
      const text = messageOf(error);
      return { ok: false, error: text === OUTGOING_NOT_SAVED ? OTHER_ACCOUNT_MESSAGE : (text ?? OUTGOING_SAVE_FAILED) };
    }
    await this.sendPending(message);
    return { ok: true, id };
  }

  private showPending(message: Message, status: 'sending' | 'failed'): void {
    this.setState({ messages: mergeMessages(this.state.messages, [{ ...message, status }], this.options.cid) });
  }

  private async sendPending(message: Message): Promise<void> {
    if (message.author_id !== this.account || message.conversation_id !== this.options.cid || this.inFlight.has(message.id)) return;
    this.inFlight.add(message.id);
    this.showPending(message, 'sending');
    try {
      const answer = await this.api.post<{ message?: unknown }>(`${this.base}/messages`, {
        id: message.id,
        body: message.body,
        reply_to: message.reply_to ?? null,
        attachments: (message.attachments ?? []).map((a) => a.id),
      });
      if (isMessageLike(answer?.message)) {
        // The user may have left meanwhile: the outbox must still let the delivered message go.
        if (this.closed) forgetDelivered(this.options.outbox, this.account, [answer.message]);
        else this.merge([answer.message]);
      }
    } catch {
      this.showPending(message, 'failed');
    } finally {
      this.inFlight.delete(message.id);
    }
  }

  /** "Try again": the same pending message, with the same id. */
  async retry(id: string): Promise<void> {
    const message = this.state.messages.find((m) => m.id === id && isPending(m));
    if (message) await this.sendPending(message);
  }

  /** "Remove" (after the confirmation): the unsent copy leaves the device and the list. */
  async removeUnsent(id: string): Promise<boolean> {
    if (this.inFlight.has(id)) return false;
    try {
      await this.options.outbox.remove(this.account, id);
    } catch {
      return false;
    }
    this.setState({ messages: this.state.messages.filter((m) => !(m.id === id && isPending(m))) });
    return true;
  }

  /** Deletes a message: an unsent one locally; a delivered one on the service. */
  async deleteMessage(id: string): Promise<boolean> {
    const message = this.state.messages.find((m) => m.id === id);
    if (!message) return false;
    if (isPending(message)) return this.removeUnsent(id);
    await this.api.delete(`/messages/${segment(id)}`);
    return true;
  }

  private startWatching(): void {
    if (this.refreshTimer !== null || this.closed) return;
    this.refreshTimer = setInterval(() => {
      if (!this.environment.hidden()) void this.refresh();
    }, REFRESH_INTERVAL_MS);
    this.stopWaking = this.environment.onWake(() => void this.refresh());
  }

  close(): void {
    this.closed = true;
    if (this.writeTimer !== null) clearTimeout(this.writeTimer);
    if (this.refreshTimer !== null) clearInterval(this.refreshTimer);
    this.stopWaking?.();
    this.listeners.clear();
  }
}
