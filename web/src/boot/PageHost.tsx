/**
 * Everything below the router: the public shared-link page on its own, or the providers, the
 * global overlays, the window's frame with the routes, and the banners.
 */
import { Sparkles } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { ContextMenu } from '../bridge/contextMenu/ContextMenu';
import { currentWindowRole, isDesktop } from '../bridge/desktop';
import { UpdateBanner } from '../bridge/update/UpdateBanner';
import { ZoomKeys } from '../bridge/ZoomKeys';
import { LiveCallProvider } from '../calls/LiveCallProvider';
import { config } from '../config';
import { RealtimeProvider } from '../realtime/RealtimeProvider';
import { registerAccountDataClearer } from '../session/accountHooks';
import { clearAccountData as clearStoredMessages, openStores, sessionKnown } from '../stores';
import { BackgroundSync } from '../stores/sync/BackgroundSync';
import { taskStore } from '../stores/taskStore/taskStoreClient';
import { hasStoredSession } from '../session/sessionHints';
import { SessionProvider, useSession, useSignedInUserId } from '../session/SessionProvider';
import { TimeTrackingProvider } from '../tasks/TimeTrackingProvider';
import { Banner } from '../ui/Banner';
import { FlashProvider } from '../flash/FlashProvider';
import { WindowFrame } from './frames/WindowFrame';
import { useInterfaceSize } from './interfaceSize';
import { useNewVersionAvailable } from './newVersion';
import { publicSiteStep } from './publicSite';
import { AppRoutes } from './routes';
import { NotBuiltPage } from '../screens/NotBuiltPage';
import { useWorkspaces, WorkspacesProvider } from '../workspaces/WorkspacesProvider';

// Signing an account out forgets its stored messages and tasks on this device (the stores keep them per account).
registerAccountDataClearer((account) => (account.userId ? clearStoredMessages(account.userId) : undefined));
registerAccountDataClearer((account) => (account.userId ? taskStore().clear(account.userId, 'signed-out') : undefined));

/** The realtime channel refreshes unread counts and announces access changes through the workspace list. */
function WorkspaceRealtime({ children }: { children: ReactNode }) {
  const { projects, refresh } = useWorkspaces();
  return (
    <RealtimeProvider refreshWorkspaces={() => void refresh()} workspaces={projects}>
      {children}
    </RealtimeProvider>
  );
}

/** Exactly `/share/<token>`: the public shared-link page, which needs no session at all. */
export const isPublicSharePath = (path: string): boolean => /^\/share\/[^/]+\/?$/.test(path);

/** Moving inside the public website to an application path leaves for the web app origin. */
function PublicSiteRedirect() {
  const { pathname, search, hash } = useLocation();
  useEffect(() => {
    const here = new URL(`${pathname}${search}${hash}`, window.location.origin);
    const step = publicSiteStep(here, config.publicSiteOrigin, config.webAppOrigin);
    if (step.kind === 'redirect') window.location.replace(step.to);
  }, [pathname, search, hash]);
  return null;
}

/** The store workers start and open their databases once a session is known: signed in, or stored and still loading. */
function OpenStores() {
  const { state } = useSession();
  const [stored] = useState(hasStoredSession);
  const known = sessionKnown(state.status, stored);
  useEffect(() => {
    if (known) void openStores();
  }, [known]);
  return null;
}

function InterfaceSize() {
  useInterfaceSize(useSignedInUserId());
  return null;
}

function NewVersionBanner() {
  if (!useNewVersionAvailable(true)) return null;
  return (
    <Banner
      className="new-version-banner"
      icon={<Sparkles size={16} />}
      actions={
        <button type="button" className="primary" onClick={() => window.location.reload()}>
          Reload
        </button>
      }
    >
      A new version of Moxlin is ready
    </Banner>
  );
}

// Overlays still to come, in their places: the device-setup banner (desktop main window) before
// the zoom keys; the incoming-call ringer, the file-transfer prompt and the in-app message
// popups after the public-site redirect; the feedback panel after the context menu.
function Overlays({ desktop }: { desktop: boolean }) {
  return (
    <>
      <OpenStores />
      <InterfaceSize />
      <BackgroundSync />
      {desktop && <ZoomKeys />}
      <PublicSiteRedirect />
      {desktop && <ContextMenu />}
    </>
  );
}

export function PageHost() {
  const { pathname } = useLocation();
  if (isPublicSharePath(pathname)) return <NotBuiltPage page="share" title="Shared link" />;
  const desktop = isDesktop();
  const role = currentWindowRole();
  return (
    <>
      {desktop && role === 'main' && <UpdateBanner />}
      <SessionProvider>
        <WorkspacesProvider>
          <WorkspaceRealtime>
            <FlashProvider>
              <TimeTrackingProvider>
                <LiveCallProvider>
                  <Overlays desktop={desktop} />
                  <WindowFrame role={role} desktop={desktop}>
                    <AppRoutes />
                  </WindowFrame>
                  {!desktop && <NewVersionBanner />}
                </LiveCallProvider>
              </TimeTrackingProvider>
            </FlashProvider>
          </WorkspaceRealtime>
        </WorkspacesProvider>
      </SessionProvider>
    </>
  );
}
