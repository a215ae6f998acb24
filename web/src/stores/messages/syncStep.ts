/**
 * One background sync step for one conversation, run inside the message store worker: fetch the
 * next page (the first download walks history forwards; later steps ask for the delta since the
 * cursor) and write it through the store's queue. Only one step per conversation runs at a time.
 */
import { segment } from '../../service/ids';
import type { Generations } from '../generations';
import { keyText } from '../idb';
import type { Message } from '../messageTypes';
import type { SerialQueue } from '../serialQueue';
import type { MessageDatabases } from './database';
import { readBaseline, removeThread, storableMessages, writeThread, type SyncBaseline } from './storeOps';
import { isRecord, statusOf, SyncFailure, syncGet, type FetchFunction, type SyncAccess } from './syncFetch';

export type SyncStepResult =
  | { saved: true; more: boolean; messages: Message[]; count: number; deliveredSeq: number }
  | { cancelled: true }
  | { saved: false; status: number };

export const HISTORY_PAGE = 100;

export interface SyncContext {
  dbs: MessageDatabases;
  queue: SerialQueue;
  generations: Generations;
  fetch: FetchFunction;
  now(): number;
}

class InvalidAnswer extends SyncFailure {
  constructor(message: string) {
    super(0, message);
  }
}

async function startBaseline(ctx: SyncContext, access: SyncAccess, cid: string): Promise<SyncBaseline> {
  const answer = await syncGet(ctx.fetch, access, `/conversations/${segment(cid)}/sync`);
  if (!isRecord(answer) || answer.bootstrap !== true || typeof answer.cursor !== 'string') throw new InvalidAnswer('Invalid baseline');
  return { cursor: answer.cursor, bootstrapping: true, afterSeq: 0 };
}

interface Fetched {
  baseline: SyncBaseline;
  messages: unknown[];
  more: boolean;
}

async function historyPage(ctx: SyncContext, access: SyncAccess, cid: string, baseline: SyncBaseline): Promise<Fetched> {
  const answer = await syncGet(ctx.fetch, access, `/conversations/${segment(cid)}/messages?after_seq=${baseline.afterSeq}&limit=${HISTORY_PAGE}`);
  if (!isRecord(answer) || !Array.isArray(answer.messages)) throw new InvalidAnswer('Invalid history');
  const afterSeq = storableMessages(answer.messages, cid).reduce((high, m) => Math.max(high, m.seq), baseline.afterSeq);
  const bootstrapping = answer.has_more === true && afterSeq > baseline.afterSeq;
  return { baseline: { ...baseline, afterSeq, bootstrapping }, messages: answer.messages, more: true };
}

async function delta(ctx: SyncContext, access: SyncAccess, cid: string, baseline: SyncBaseline): Promise<Fetched> {
  const answer = await syncGet(ctx.fetch, access, `/conversations/${segment(cid)}/sync?cursor=${encodeURIComponent(baseline.cursor)}`);
  if (!isRecord(answer) || !Array.isArray(answer.messages) || typeof answer.cursor !== 'string' || answer.bootstrap === true) {
    throw new InvalidAnswer('Invalid delta');
  }
  return { baseline: { ...baseline, cursor: answer.cursor }, messages: answer.messages, more: answer.has_more === true };
}

/** The highest seq among stored messages written by someone else (0 when none). */
export function deliveredSeqOf(messages: Message[], account: string): number {
  return messages.reduce((high, m) => (m.author_id !== account && m.seq > high ? m.seq : high), 0);
}

async function attempt(ctx: SyncContext, account: string, cid: string, access: SyncAccess, fresh: boolean): Promise<SyncStepResult> {
  const mark = ctx.generations.mark(account, cid);
  const stored = fresh ? null : await ctx.queue.run(() => readBaseline(ctx.dbs, account, cid));
  const baseline = stored ?? (await startBaseline(ctx, access, cid));
  const fetched = baseline.bootstrapping ? await historyPage(ctx, access, cid, baseline) : await delta(ctx, access, cid, baseline);
  if (!ctx.generations.isCurrent(mark)) return { cancelled: true };
  return ctx.queue.run(async (): Promise<SyncStepResult> => {
    if (!ctx.generations.isCurrent(mark)) return { cancelled: true };
    await writeThread(ctx.dbs, account, cid, fetched.messages, fetched.baseline.bootstrapping, ctx.now(), fetched.baseline);
    const messages = storableMessages(fetched.messages, cid);
    return { saved: true, more: fetched.more, messages, count: messages.length, deliveredSeq: deliveredSeqOf(messages, account) };
  });
}

async function runStep(ctx: SyncContext, account: string, cid: string, access: SyncAccess): Promise<SyncStepResult> {
  try {
    return await attempt(ctx, account, cid, access, false);
  } catch (first) {
    try {
      // The service no longer knows the cursor: start over from a fresh baseline, once.
      if (statusOf(first) === 400) return await attempt(ctx, account, cid, access, true);
      throw first;
    } catch (error) {
      const status = statusOf(error);
      if (status === 403 || status === 404) {
        ctx.generations.raiseConversation(account, cid);
        await ctx.queue.run(() => removeThread(ctx.dbs, account, cid)).catch(() => null);
      }
      return { saved: false, status };
    }
  }
}

/** Sync steps keyed by conversation, so a second request for a running one shares its answer. */
export class SyncSteps {
  private readonly running = new Map<string, Promise<SyncStepResult>>();

  constructor(private readonly ctx: SyncContext) {}

  step(account: string, cid: string, access: SyncAccess): Promise<SyncStepResult> {
    const key = keyText(account, cid);
    const current = this.running.get(key);
    if (current) return current;
    const started = runStep(this.ctx, account, cid, access).finally(() => this.running.delete(key));
    this.running.set(key, started);
    return started;
  }
}
