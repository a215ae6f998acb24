// @vitest-environment jsdom
// The provider follows the session: a signed-in user gets a connection whose state reaches the
// page, sign-out ends it for good. The other-accounts source reads the real account directory.
import { act, useState, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DIRECTORY_KEY } from '../session/accountDirectory';
import { SessionContext } from '../session/SessionProvider';
import { SlotClients } from '../session/slotClient';
import type { SessionState } from '../session/sessionTypes';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { FakeSlotClient } from '../session/testing/fakeSlotClient';
import { mount } from '../testing/mount';
import { RealtimeProvider, useRealtime, type RealtimeValue } from './RealtimeProvider';
import { otherAccountsOf } from './sessionAccounts';
import { scriptedSockets } from './testing/scriptedSocket';

const SIGNED_IN: SessionState = { status: 'signedIn', me: { id: 'u-me', name: 'Me', email: 'me@example.com' } };

let setSession: (state: SessionState) => void = () => undefined;

function Session({ children }: { children: ReactNode }) {
  const [state, set] = useState<SessionState>(SIGNED_IN);
  setSession = set;
  return <SessionContext.Provider value={{ state, signOut: async () => undefined, retry: () => undefined, setMe: () => undefined }}>{children}</SessionContext.Provider>;
}

let setWorkspaces: (list: WorkspaceSummary[]) => void = () => undefined;

function Workspaces({ children }: { children: (list: WorkspaceSummary[]) => ReactNode }) {
  const [list, set] = useState<WorkspaceSummary[]>([{ id: 'w1', short_id: '1a2b3c4d', name: 'One' }]);
  setWorkspaces = set;
  return children(list);
}

let realtime: RealtimeValue | null = null;
function Probe() {
  realtime = useRealtime();
  return <p data-connected={String(realtime.connected)}>{realtime.onlineIn('w1').join(',')}</p>;
}

describe('realtime provider', () => {
  beforeEach(() => void vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("connects the tab's account, shows connected and presence, refreshes unread counts, and stops on sign-out", async () => {
    vi.spyOn(document, 'hasFocus').mockReturnValue(true); // the test document never has focus
    const sockets = scriptedSockets();
    const refreshWorkspaces = vi.fn();
    const reportActive = vi.fn(async (_account: string, _signal: AbortSignal) => undefined);
    const page = await mount(
      <Session>
        <Workspaces>
          {(workspaces) => (
        <RealtimeProvider
          workspaces={workspaces}
          url="ws://service/ws"
          token={async () => 'tab-token'}
          socket={sockets.factory}
          otherAccounts={null}
          refreshWorkspaces={refreshWorkspaces}
          reportActive={reportActive}
          wake={() => () => undefined}
        >
          <Probe />
        </RealtimeProvider>
          )}
        </Workspaces>
      </Session>,
    );
    const shown = () => page.container.querySelector('p')!;
    await act(() => vi.advanceTimersByTimeAsync(0));
    const socket = sockets.last();
    expect(socket.url).toBe('ws://service/ws');
    socket.accept();
    expect(socket.sent).toEqual([{ type: 'auth', token: 'tab-token' }]);
    expect(shown().dataset.connected).toBe('false');
    realtime!.send({ type: 'typing', conversation_id: 'c1' }); // dropped: not connected yet

    const seen: string[] = [];
    const unsubscribe = realtime!.subscribe((e) => seen.push(e.type));
    await act(async () => {
      socket.push({ type: 'ready', online: { w1: ['u2'] } });
      socket.push({ type: 'presence', project_id: 'w1', user_id: 'u3', online: true });
    });
    expect(shown().dataset.connected).toBe('true');
    expect(shown().textContent).toBe('u2,u3');
    expect(seen).toEqual(['connected', 'presence']);
    unsubscribe();

    realtime!.send({ type: 'typing', conversation_id: 'c1' });
    realtime!.typing('c2');
    realtime!.typing('c2');
    expect(socket.sent.map((m) => m.type)).toEqual(['auth', 'typing', 'typing']);

    // A renamed workspace is no access change; a Space the user can now see is.
    await act(async () => setWorkspaces([{ id: 'w1', short_id: '1a2b3c4d', name: 'Renamed' }]));
    expect(socket.sent.map((m) => m.type)).toEqual(['auth', 'typing', 'typing']);
    await act(async () => setWorkspaces([{ id: 'w1', short_id: '1a2b3c4d', name: 'Renamed', sub_projects: [{ id: 's1' }] }]));
    expect(socket.sent.map((m) => m.type)).toEqual(['auth', 'typing', 'typing', 'refresh']);
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(refreshWorkspaces).toHaveBeenCalledTimes(1);
    expect(reportActive.mock.calls.map((call) => call[0])).toEqual(['u-me']);

    await act(async () => setSession({ status: 'signedOut' }));
    expect(socket.closedByClient).toBe(true);
    expect(reportActive.mock.calls[0]![1].aborted).toBe(true);
    expect(shown().dataset.connected).toBe('false');
    expect(shown().textContent).toBe('');
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(sockets.sockets).toHaveLength(1);
    page.unmount();
  });
});

describe('other accounts of the session', () => {
  it('lists the directory entries of other slots whose client holds that account', async () => {
    const clients = new SlotClients((slot) => new FakeSlotClient(slot));
    const users: Record<number, string> = { 0: 'me', 1: 'bob', 2: 'someone-else', 3: 'dan' };
    for (const [slot, uid] of Object.entries(users)) (clients.get(Number(slot)) as FakeSlotClient).setUser({ uid, email: null, displayName: null });
    localStorage.setItem(
      DIRECTORY_KEY,
      JSON.stringify([
        { slot: 0, uid: 'me', userId: 'u-me', name: 'Me', email: 'me@example.com', avatar: null },
        { slot: 1, uid: 'bob', userId: 'u-bob', name: 'Bob', email: 'bob@example.com', avatar: null },
        { slot: 2, uid: 'carol', userId: 'u-carol', name: 'Carol', email: 'carol@example.com', avatar: null },
        { slot: 3, uid: 'dan', userId: '', name: 'Dan', email: 'dan@example.com', avatar: null },
      ]),
    );
    const listed = await otherAccountsOf({ slot: 0, clients })();
    expect(listed.map((a) => [a.slot, a.userId, a.email])).toEqual([[1, 'u-bob', 'bob@example.com']]);
    expect(await listed[0]!.getToken()).toBe('token-bob');
    (clients.get(1) as FakeSlotClient).setUser(null);
    expect(listed[0]!.currentUid()).toBeNull();
    localStorage.clear();
  });
});
