/** `/`: the landing page, the way to sign-in, or the user's workspaces. */
import { Navigate } from 'react-router';
import { isDesktop } from '../../bridge/desktop';
import { config } from '../../config';
import { hasStoredSession } from '../../session/sessionHints';
import { useSession } from '../../session/SessionProvider';
import { AuthGate } from '../AuthGate';
import { onPublicSite } from '../publicSite';
import { LandingPage } from './LandingPage';
import { homeView } from './homeRules';
import { WorkspaceList } from './WorkspaceList';

export function HomePage() {
  const { state } = useSession();
  const view = homeView({
    desktop: isDesktop(),
    onPublicSite: onPublicSite(new URL(window.location.href), config.publicSiteOrigin, config.webAppOrigin),
    session: state.status,
    storedSession: hasStoredSession(),
  });
  if (view === 'signin') return <Navigate to="/signin" replace />;
  if (view === 'landing') return <LandingPage />;
  return (
    <AuthGate>
      <WorkspaceList />
    </AuthGate>
  );
}
