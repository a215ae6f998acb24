/**
 * The realtime provider: runs the tab account's realtime client while a user is signed in, and
 * with it the activity reports, the unread-count refresh and the secondary sockets of the other
 * signed-in accounts. Offers `connected`, `onlineIn`, `subscribe` and `send` to the application,
 * and the incoming rings of other accounts to the ringer.
 */
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { isDesktop, isDesktopMainWindow } from '../bridge/desktop';
import { subscribeWhileMounted } from '../bridge/hostEvents';
import { onWindowFocusChanged } from '../bridge/windowOps';
import { requestWithToken } from '../service/accountCalls';
import { reportActive as reportActiveToService } from '../service/availability';
import { realtimeEndpoint } from '../service/realtimeEndpoint';
import { serviceSession } from '../service/sessionAccess';
import { pageSession } from '../session/runtime';
import { useSignedInUserId } from '../session/SessionProvider';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { startActivityReports, type ActivityReportOptions } from './activityReports';
import {
  secondaryClient,
  startOtherAccountSockets,
  type DesktopAlert,
  type OtherAccountRing,
  type OtherAccountSockets,
  type OtherAccountsSource,
} from './otherAccounts';
import { RealtimeClient, type SocketFactory, type TokenSource } from './realtimeClient';
import { accessKey, typingNotice } from './outgoing';
import { otherAccountsOf } from './sessionAccounts';
import { Subscribers, type RealtimeHandler } from './subscribers';
import type { Timers } from './timers';
import { startUnreadRefresh } from './unreadRefresh';
import type { WakeSource } from './wakeSignals';

export type { RealtimeEvent } from './wire';
export type { OtherAccountRing, DesktopAlert, OtherAccountsSource } from './otherAccounts';

export interface RealtimeValue {
  /** True between the service's `ready` and the next close. */
  connected: boolean;
  onlineIn(workspaceId: string): string[];
  subscribe(handler: RealtimeHandler): () => void;
  /** Sends while connected; dropped silently otherwise. */
  send(message: object): void;
  /** The composer changed in a conversation: `typing`, at most once per 3 s per conversation. */
  typing(conversationId: string): void;
  /** Calls ringing for the other signed-in accounts ("Incoming call on another account"). */
  otherAccountRings: OtherAccountRing[];
  dismissOtherAccountRing(key: string): void;
}

export const DESKTOP_ALERTS_NOT_BUILT = 'Desktop alerts for other accounts are not available in this build yet.';

const RealtimeContext = createContext<RealtimeValue | null>(null);

export interface RealtimeProviderProps {
  children: ReactNode;
  /** Reloads the workspace list (`GET /projects`); without it unread counts are not refreshed. */
  refreshWorkspaces?: () => void;
  /** The user's workspaces; a change of access among them is sent to the service as `refresh`. */
  workspaces?: readonly WorkspaceSummary[];
  /** The other signed-in accounts; defaults to this page's session. Null: no secondary sockets. */
  otherAccounts?: OtherAccountsSource | null;
  /** Raises a desktop alert for another account's notification (desktop main window only). */
  desktopAlert?: (alert: DesktopAlert) => void;
  // The rest stand in for the page's own parts in tests; the socket factory and wake source are
  // read when a connection starts.
  /** The tab account's ID token; defaults to the session's token getter. */
  token?: TokenSource;
  reportActive?: ActivityReportOptions['report'];
  url?: string;
  socket?: SocketFactory;
  timers?: Timers;
  wake?: WakeSource;
}

function defaultOtherAccounts(): OtherAccountsSource | null {
  const session = pageSession();
  return session ? otherAccountsOf(session) : null;
}

const desktopFocus = (gained: () => void) =>
  subscribeWhileMounted(() => onWindowFocusChanged((focused) => focused && gained()));

const acknowledgeRing = (token: string, meetingId: string, attemptId: string) =>
  requestWithToken(token, 'POST', `/meetings/${encodeURIComponent(meetingId)}/ring`, { state: 'ringing', attempt_id: attemptId });

export function RealtimeProvider(props: RealtimeProviderProps) {
  const url = useMemo(() => props.url ?? realtimeEndpoint(), [props.url]);
  const sessionAccounts = useMemo(defaultOtherAccounts, []);
  const otherAccounts = props.otherAccounts === undefined ? sessionAccounts : props.otherAccounts;
  const hasOtherAccounts = otherAccounts !== null;
  const userId = useSignedInUserId();
  const subscribers = useMemo(() => new Subscribers(), []);
  const client = useRef<RealtimeClient | null>(null);
  const secondary = useRef<OtherAccountSockets | null>(null);
  const [connected, setConnected] = useState(false);
  const [onlineVersion, setOnlineVersion] = useState(0);
  const [rings, setRings] = useState<OtherAccountRing[]>([]);
  // The latest props, read when needed: a parent that passes new functions on every render must
  // not restart the connection. Only the signed-in user and the endpoint do that.
  const latest = useRef(props);
  latest.current = props;
  const timers = props.timers;

  useEffect(() => {
    if (!userId) return undefined;
    const { socket, wake } = latest.current;
    const mine: RealtimeClient = new RealtimeClient({
      url,
      token: () => (latest.current.token ?? (() => serviceSession().getToken()))(),
      subscribers,
      socket,
      timers,
      wake,
      onChange: () => {
        if (client.current !== mine) return;
        setConnected(mine.connected);
        setOnlineVersion((n) => n + 1);
      },
    });
    client.current = mine;
    const unread = startUnreadRefresh({ userId, refresh: () => latest.current.refreshWorkspaces?.(), timers });
    const stopUnread = subscribers.subscribe(unread.receive);
    mine.start();
    const stopReports = startActivityReports({
      userId,
      report: (account, signal) => (latest.current.reportActive ?? reportActiveToService)(account, signal),
      timers,
      onDesktopFocus: isDesktop() ? desktopFocus : undefined,
    });
    return () => {
      stopReports();
      stopUnread();
      unread.stop();
      mine.stop();
      client.current = null;
      setConnected(false);
      setOnlineVersion((n) => n + 1);
    };
  }, [userId, url, subscribers, timers]);

  useEffect(() => {
    if (!userId || !hasOtherAccounts) return undefined;
    const { socket, wake } = latest.current;
    const sockets = startOtherAccountSockets({
      accounts: async () => {
        const source = latest.current.otherAccounts === undefined ? sessionAccounts : latest.current.otherAccounts;
        return source ? source() : [];
      },
      connect: secondaryClient(url, socket, timers, wake),
      acknowledgeRing,
      onRings: setRings,
      desktopAlert: isDesktopMainWindow()
        ? (alert) => {
            const raise = latest.current.desktopAlert;
            if (raise) raise(alert);
            else console.warn(DESKTOP_ALERTS_NOT_BUILT);
          }
        : undefined,
      timers,
    });
    secondary.current = sockets;
    return () => {
      sockets.stop();
      secondary.current = null;
      setRings([]);
    };
  }, [userId, hasOtherAccounts, sessionAccounts, url, timers]);

  // The service decided what this connection receives when it connected; later access changes
  // are announced. The list as it stood at connection time is the baseline.
  const workspacesKey = props.workspaces ? accessKey(props.workspaces) : null;
  const announcedKey = useRef<string | null>(null);
  useEffect(() => {
    if (!connected) {
      announcedKey.current = null;
      return;
    }
    if (workspacesKey === null) return;
    if (announcedKey.current !== null && announcedKey.current !== workspacesKey) client.current?.send({ type: 'refresh' });
    announcedKey.current = workspacesKey;
  }, [connected, workspacesKey]);

  const typing = useMemo(() => typingNotice((message) => void client.current?.send(message), timers), [timers]);

  const value = useMemo<RealtimeValue>(
    () => ({
      connected,
      onlineIn: (workspaceId) => client.current?.onlineIn(workspaceId) ?? [],
      subscribe: (handler) => subscribers.subscribe(handler),
      send: (message) => void client.current?.send(message),
      typing,
      otherAccountRings: rings,
      dismissOtherAccountRing: (key) => secondary.current?.dismissRing(key),
    }),
    // onlineVersion: a new value whenever the online map changed, so readers of onlineIn re-render.
    [connected, onlineVersion, subscribers, rings, typing],
  );
  return <RealtimeContext.Provider value={value}>{props.children}</RealtimeContext.Provider>;
}

/** The realtime value where a provider is above, else null (screens also shown without one). */
export function useOptionalRealtime(): RealtimeValue | null {
  return useContext(RealtimeContext);
}

export function useRealtime(): RealtimeValue {
  const value = useContext(RealtimeContext);
  if (!value) throw new Error('useRealtime needs RealtimeProvider');
  return value;
}
