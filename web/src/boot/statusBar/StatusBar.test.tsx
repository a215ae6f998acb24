// @vitest-environment jsdom
// The status bar's texts, and the bar itself over a real registry and a real outbox (its worker
// logic in this thread over fake-indexeddb: jsdom has neither workers nor IndexedDB).
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { createOutbox } from '../../stores/outbox/outboxClient';
import { createOutboxWorker } from '../../stores/outbox/outboxWorker';
import { SyncStatusRegistry, type SyncEntry, type SyncIncident } from '../../stores/sync/syncStatus';
import { inProcessWorker } from '../../stores/testing/inProcessWorker';
import { message } from '../../stores/testing/messages';
import { mount, settle, type Mounted } from '../../testing/mount';
import type { OpenFeedbackRequest } from './openFeedback';
import { StatusBarView } from './StatusBar';
import { connectionText, detailsTexts, syncLine, type DetailsInput, type StatusInput } from './statusTexts';

const ME = 'me-user';
const entry = (fields: Partial<SyncEntry>): SyncEntry => ({ pending: 0, busy: false, failed: false, lastSynced: 0, ...fields });
const incident = (fields: Partial<SyncIncident> = {}): SyncIncident => ({
  id: 'i1',
  domains: ['messages'],
  retrying: [],
  attempted: [],
  resolved: [],
  recovered: false,
  ...fields,
});
const base: StatusInput = { online: true, connected: true, entries: {}, incident: null, queued: 0 };

describe('status texts', () => {
  it.each([
    [true, true, 'Connected'],
    [true, false, 'Reconnecting'],
    [false, true, 'Offline'],
  ])('connection online=%s connected=%s: %s', (online, connected, text) => {
    expect(connectionText(online, connected)).toBe(text);
  });

  it.each<[string, Partial<StatusInput>, string]>([
    ['an open incident comes first', { incident: incident(), queued: 3 }, 'Sync needs attention'],
    ['one queued message', { queued: 1 }, '1 message queued'],
    ['queued messages', { queued: 4, online: false }, '4 messages queued'],
    ['offline', { online: false, entries: { messages: entry({ busy: true }) } }, 'Sync resumes when online'],
    ['a busy domain', { entries: { messages: entry({ lastSynced: 1 }), tasks: entry({ pending: 2 }) } }, 'Syncing chats and tasks'],
    ['both domains synced once', { entries: { messages: entry({ lastSynced: 1 }), tasks: entry({ lastSynced: 2 }) } }, 'Chats and tasks synced'],
    ['only chats reported', { entries: { messages: entry({ lastSynced: 1 }) } }, 'Preparing local data'],
    ['a recovered incident', { incident: incident({ recovered: true, resolved: ['messages'] }) }, 'Preparing local data'],
  ])('sync text: %s', (_what, input, text) => {
    expect(syncLine({ ...base, ...input }).text).toBe(text);
  });

  const details = (input: Partial<DetailsInput>): DetailsInput => ({ ...base, incident: incident(), retryAllowed: true, outcome: 'not_requested', ...input });

  it.each<[string, Partial<DetailsInput>, string]>([
    ['recovered', { incident: incident({ recovered: true }) }, 'Sync recovered.'],
    ['offline', { online: false, retryAllowed: false }, 'You’re offline. Sync can retry when your connection returns.'],
    ['retrying', { incident: incident({ retrying: ['messages'] }), retryAllowed: false }, 'Retry in progress.'],
    ['still failing', { outcome: 'still_failing' }, 'Some data still needs attention. You can retry or report the issue.'],
    ['retry not allowed', { retryAllowed: false }, 'Sync is updating. You can report the issue to Moxlin.'],
    ['retry allowed', {}, 'You can retry now or report the issue to Moxlin.'],
  ])('details status line: %s', (_what, input, line) => {
    expect(detailsTexts(details(input)).statusLine).toBe(line);
  });

  it('describes each affected area and the queue in the details', () => {
    const texts = detailsTexts(
      details({
        queued: 2,
        incident: incident({ domains: ['messages', 'tasks'], retrying: ['tasks'] }),
        entries: { messages: entry({ failed: true }), tasks: entry({ failed: true }) },
      }),
    );
    expect(texts.summary).toBe('Moxlin is connected for live updates. Background sync couldn’t finish updating the local copy of the items below.');
    expect(texts.rows.map((r) => `${r.label}: ${r.status}`)).toEqual(['Chats: Needs attention', 'Tasks: Retrying…']);
    expect(texts.queued).toBe('2 messages queued for sending.');
    const recovered = detailsTexts(details({ connected: false, incident: incident({ recovered: true }), entries: { messages: entry({}) } }));
    expect(recovered.summary).toBe('The affected data on this device is up to date.');
    expect(recovered.rows.map((r) => r.status)).toEqual(['Up to date']);
    expect(recovered.showRetry).toBe(false);
  });
});

describe('status bar', () => {
  let mounted: Mounted | null = null;
  afterEach(() => mounted?.unmount());

  const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === text) ?? null;

  it('shows the incident with the queue, enables the retry once online and opens the details and the report', async () => {
    const online = { now: false };
    const registry = new SyncStatusRegistry({ events: window, online: () => online.now });
    const retried: string[] = [];
    registry.onRetry(ME, 'messages', () => retried.push('messages'));
    registry.update(ME, 'messages', { busy: false, failed: true });
    const logic = createOutboxWorker(new IDBFactory());
    const outbox = createOutbox(() => inProcessWorker((request) => logic.handle(request)), null);
    for (const id of ['p1', 'p2']) await outbox.save(ME, { ...message('c', Number.MAX_SAFE_INTEGER, { id, author_id: ME }), status: 'sending' });
    const opened: OpenFeedbackRequest[] = [];
    const notices: string[] = [];

    mounted = await mount(
      <StatusBarView
        account={ME}
        connected
        registry={registry}
        countQueued={(account) => outbox.count(account)}
        version={async () => '1.2.3'}
        openFeedback={(request) => (opened.push(request), false)}
        notify={(text) => notices.push(text)}
        online={() => online.now}
      />,
    );
    const bar = mounted.container;
    await settle(() => expect(bar.textContent).toContain('2 messages queued'));
    expect(bar.textContent).toContain('Offline');
    expect(bar.textContent).toContain('Moxlin 1.2.3');
    expect(button('Sync needs attention')).not.toBeNull();
    expect(button('Retry sync')?.disabled).toBe(true);

    online.now = true;
    await act(async () => void window.dispatchEvent(new Event('online')));
    expect(bar.textContent).toContain('Connected');
    expect(button('Retry sync')?.disabled).toBe(false);
    await act(async () => button('Retry sync')!.click());
    expect(retried).toEqual(['messages']);
    expect(button('Retrying…')?.disabled).toBe(true);

    await act(async () => button('Sync needs attention')!.click());
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(dialog.querySelector('h2')?.textContent).toBe('Sync details');
    expect(dialog.textContent).toContain('Chats Retrying…');
    expect(dialog.textContent).toContain('2 messages queued for sending.');
    expect(dialog.textContent).toContain('Retry in progress.');
    await act(async () => button('Report this sync issue')!.click());
    expect(opened).toEqual([
      { account: ME, syncIncident: { id: registry.incidentOf(ME)!.id, captured_at: expect.any(String), domains: ['messages'], retry: 'in_progress' } },
    ]);
    // No feedback panel took the request: the user is told rather than left with a dead button.
    expect(notices).toEqual(['The feedback panel is not available in this build yet.']);

    await act(async () => button('Close')!.click());
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    await act(async () => button('Feedback')!.click());
    expect(opened.at(-1)).toEqual({ account: ME });
  });
});
