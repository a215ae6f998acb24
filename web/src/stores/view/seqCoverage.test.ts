// What a page answer proves about the seqs it spans, and which holes between shown messages count as gaps.
import { describe, expect, it } from 'vitest';
import { message } from '../testing/messages';
import { historyGaps, pageRange, SeqCoverage, type PageRequest } from './seqCoverage';

describe('history gaps', () => {
  it.each<[string, PageRequest, number[], boolean, [number, number] | null]>([
    ['the newest page with more below', { newest: true }, [951, 1000], true, [951, 1000]],
    ['the newest page that is all there is', { newest: true }, [3, 5], false, [Number.NEGATIVE_INFINITY, 5]],
    ['an empty conversation', { newest: true }, [], false, null],
    ['a page below a seq', { before: 951 }, [901, 950], true, [901, 950]],
    ['the oldest page below a seq, with holes', { before: 11 }, [1, 2, 3, 5], false, [Number.NEGATIVE_INFINITY, 10]],
    ['a page above a seq', { after: 10 }, [11, 12], true, [11, 12]],
    ['nothing above a seq', { after: 10 }, [], false, [11, 10]],
  ])('%s', (_what, request, seqs, hasMore, range) => {
    expect(pageRange(request, seqs, hasMore)).toEqual(range);
  });

  it('counts holes between shown seqs unless an answer covered them', () => {
    const shown = [1, 2, 5, 9, 10].map((s) => message('c', s));
    const coverage = new SeqCoverage();
    expect(historyGaps(shown, coverage)).toEqual([{ after: 2, before: 5 }, { after: 5, before: 9 }]);
    coverage.add([6, 8]);
    coverage.add(pageRange({ after: 10 }, [], false)); // empty: proves nothing
    expect(historyGaps(shown, coverage)).toEqual([{ after: 2, before: 5 }]);
    coverage.add([3, 5]);
    expect(historyGaps([...shown, { ...message('c', Number.MAX_SAFE_INTEGER), id: 'unsent', status: 'failed' }], coverage)).toEqual([]);
  });
});
