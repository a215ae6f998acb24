/**
 * Where an open conversation's history may have holes. Seqs number a conversation's messages in
 * order, so two neighbours in the shown list whose seqs are not consecutive leave a gap, unless a
 * service answer has already shown that nothing lies between them (a seq the service never lists).
 * Gaps appear when history comes from several places: a local copy that background sync filled
 * from the oldest page up, and the service's newest page.
 */
import { hasRealSeq, type Message } from '../messageTypes';

/** Messages with seqs strictly between `after` and `before` may exist but are not shown. */
export interface HistoryGap {
  after: number;
  before: number;
}

/** What a page asked for: the newest messages, those below `before`, or those above `after`. */
export type PageRequest = { newest: true } | { before: number } | { after: number };

type Range = [from: number, to: number];

/** The seq range a page answer lists completely (every message the service has in it), or null. */
export function pageRange(request: PageRequest, seqs: readonly number[], hasMore: boolean): Range | null {
  const low = seqs.length ? Math.min(...seqs) : null;
  const high = seqs.length ? Math.max(...seqs) : null;
  if ('after' in request) return [request.after + 1, Math.max(high ?? request.after, request.after)];
  const from = hasMore ? low : Number.NEGATIVE_INFINITY;
  if (from === null) return null;
  if ('before' in request) return [from, request.before - 1];
  return high === null ? null : [from, high];
}

/** Seq ranges that service answers listed completely, kept merged. */
export class SeqCoverage {
  private ranges: Range[] = [];

  add(range: Range | null): void {
    if (!range || range[1] < range[0]) return;
    const merged: Range[] = [];
    let [from, to] = range;
    for (const [a, b] of this.ranges) {
      if (b + 1 < from || to + 1 < a) merged.push([a, b]);
      else [from, to] = [Math.min(a, from), Math.max(b, to)];
    }
    merged.push([from, to]);
    this.ranges = merged.sort((x, y) => x[0] - y[0]);
  }

  covers(from: number, to: number): boolean {
    return this.ranges.some(([a, b]) => a <= from && to <= b);
  }

  clear(): void {
    this.ranges = [];
  }
}

/** The gaps between the shown messages that no answer has shown to be empty, oldest first. */
export function historyGaps(messages: readonly Message[], coverage: SeqCoverage): HistoryGap[] {
  const seqs = [...new Set(messages.filter(hasRealSeq).map((m) => m.seq))].sort((a, b) => a - b);
  const gaps: HistoryGap[] = [];
  for (let i = 1; i < seqs.length; i++) {
    const [after, before] = [seqs[i - 1]!, seqs[i]!];
    if (before > after + 1 && !coverage.covers(after + 1, before - 1)) gaps.push({ after, before });
  }
  return gaps;
}

export const sameGaps = (a: readonly HistoryGap[], b: readonly HistoryGap[]): boolean =>
  a.length === b.length && a.every((gap, i) => gap.after === b[i]!.after && gap.before === b[i]!.before);
