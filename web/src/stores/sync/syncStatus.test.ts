// The sync status registry: incidents, the retry request with its handlers, and the outcomes a
// feedback report names.
import { describe, expect, it } from 'vitest';
import { syncFigures, syncIncidentRecord } from './syncFigures';
import { RETRY_SYNC_EVENT, SYNC_PROGRESS_EVENT, SyncStatusRegistry, type SyncDomain } from './syncStatus';

const ME = 'me-user';

function registry(online = { now: true }) {
  const events = new EventTarget();
  const progress: unknown[] = [];
  events.addEventListener(SYNC_PROGRESS_EVENT, (e) => progress.push((e as CustomEvent).detail));
  let n = 0;
  const reg = new SyncStatusRegistry({ events, online: () => online.now, newId: () => `incident-${++n}` });
  return { reg, events, progress, online };
}

const finish = (failed: boolean) => ({ busy: false, failed, pending: 0 });

describe('incidents', () => {
  it('opens on a failure, recovers when the domain succeeds with nothing pending, and a new failure opens a new one', () => {
    const { reg, progress } = registry();
    reg.update(ME, 'messages', { busy: true });
    expect(reg.incidentOf(ME)).toBeNull();
    reg.update(ME, 'messages', finish(true));
    expect(reg.incidentOf(ME)).toMatchObject({ id: 'incident-1', domains: ['messages'], recovered: false });
    reg.update(ME, 'messages', { busy: false, failed: false, pending: 3 });
    expect(reg.incidentOf(ME)?.recovered).toBe(false); // still items waiting
    reg.update(ME, 'messages', finish(false));
    expect(reg.incidentOf(ME)).toMatchObject({ id: 'incident-1', resolved: ['messages'], recovered: true });
    reg.update(ME, 'messages', finish(true));
    expect(reg.incidentOf(ME)).toMatchObject({ id: 'incident-2', domains: ['messages'], resolved: [], recovered: false });
    expect(progress.every((d) => (d as { account: string }).account === ME)).toBe(true);
  });

  it('announces only real changes', () => {
    const { reg, progress } = registry();
    reg.update(ME, 'tasks', { pending: 2 });
    const after = progress.length;
    reg.update(ME, 'tasks', { pending: 2 });
    expect(progress).toHaveLength(after);
  });

  it('reports the figures and the incident record a feedback report attaches', () => {
    const { reg } = registry();
    reg.update(ME, 'messages', { pending: 9_000, busy: true });
    reg.update(ME, 'tasks', { pending: 5_000, failed: true, busy: false });
    expect(syncFigures(reg, ME)).toEqual({ pending: 9_999, busy: true, failed: true });
    expect(syncIncidentRecord(reg, ME, new Date('2025-02-03T04:05:06Z'))).toEqual({
      id: 'incident-1',
      captured_at: '2025-02-03T04:05:06.000Z',
      domains: ['tasks'],
      retry: 'not_requested',
    });
    expect(syncIncidentRecord(registry().reg, ME)).toBeNull();
  });
});

describe('retry', () => {
  function failedBoth() {
    const context = registry({ now: false });
    const retried: SyncDomain[] = [];
    for (const domain of ['messages', 'tasks'] as const) {
      context.reg.onRetry(ME, domain, () => retried.push(domain));
      context.reg.update(ME, domain, finish(true));
    }
    return { ...context, retried };
  }

  it('is refused offline and sent to both failed domains once online', () => {
    const { reg, online, retried } = failedBoth();
    expect(reg.retryAllowed(ME)).toBe(false);
    expect(reg.requestRetry(ME)).toBe(false);
    online.now = true;
    expect(reg.retryAllowed(ME)).toBe(true);
    expect(reg.requestRetry(ME)).toBe(true);
    expect(retried).toEqual(['messages', 'tasks']);
    expect(reg.incidentOf(ME)).toMatchObject({ retrying: ['messages', 'tasks'], attempted: ['messages', 'tasks'] });
    expect(reg.retryAllowed(ME)).toBe(false); // one at a time
  });

  it('is refused while a failed domain is busy', () => {
    const { reg, online } = failedBoth();
    online.now = true;
    reg.update(ME, 'tasks', { busy: true });
    expect(reg.retryAllowed(ME)).toBe(false);
  });

  it('keeps only the domains a handler accepted as retrying', () => {
    const { reg, events } = registry();
    reg.onRetry(ME, 'messages', () => undefined);
    reg.onRetry('someone-else', 'tasks', () => undefined);
    reg.update(ME, 'messages', finish(true));
    reg.update(ME, 'tasks', finish(true));
    let seen: unknown;
    events.addEventListener(RETRY_SYNC_EVENT, (e) => (seen = (e as CustomEvent).detail.domains));
    reg.requestRetry(ME);
    expect(seen).toEqual(['messages', 'tasks']);
    expect(reg.incidentOf(ME)).toMatchObject({ retrying: ['messages'], attempted: ['messages'] });
  });

  it.each([
    ['nothing retried', [], [], 'not_requested'],
    ['a retry still running', ['messages'], [], 'in_progress'],
    ['one of two retried', ['messages', 'finished-messages'], [], 'partially_retried'],
    ['both retried, one still failing', ['messages', 'tasks', 'finished-messages', 'finished-tasks'], ['tasks'], 'still_failing'],
    ['both retried and recovered', ['messages', 'tasks', 'finished-messages', 'finished-tasks'], [], 'recovered'],
  ])('classifies the outcome: %s', (_what, steps, failing, outcome) => {
    const { reg } = registry();
    const accepted = steps.filter((s) => !s.startsWith('finished-')) as SyncDomain[];
    for (const domain of accepted) reg.onRetry(ME, domain, () => undefined);
    reg.update(ME, 'messages', finish(true));
    reg.update(ME, 'tasks', finish(true));
    if (accepted.length > 0) reg.requestRetry(ME);
    for (const step of steps.filter((s) => s.startsWith('finished-'))) {
      const domain = step.slice('finished-'.length) as SyncDomain;
      reg.update(ME, domain, finish(failing.includes(domain)));
    }
    expect(reg.retryOutcome(ME, ['messages', 'tasks'])).toBe(outcome);
  });
});
