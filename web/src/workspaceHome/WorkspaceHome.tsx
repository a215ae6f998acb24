/**
 * `/p/<ref>/home`: the workspace at a glance. A greeting under the workspace's name, its chats
 * with what is unread, the user's open tasks, and a place for each of meetings, boards and files
 * that says what will appear there.
 */
import { lazy, Suspense } from 'react';
import { useLocation, useOutletContext, useParams } from 'react-router';
import { SECTION_ICONS } from '../workspaces/sectionIcons';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { firstName } from '../session/names';
import { useSession } from '../session/SessionProvider';
import { Avatar } from '../ui/Avatar';
import { HomeCard, HomeCardNote } from './HomeCard';
import { HomeChats, SignedOutChats } from './HomeChats';
import { greeting } from './homeRules';
import './workspaceHome.css';

// The tasks card reads the task store; its code loads beside the page, not with it.
const HomeTasks = lazy(() => import('../tasks/HomeTasks'));

const PLACES = [
  { icon: SECTION_ICONS.meetings, title: 'Upcoming meetings', note: 'Meetings planned in this workspace will show here.' },
  { icon: SECTION_ICONS.boards, title: 'Recent boards', note: 'Boards you open will show here.' },
  { icon: SECTION_ICONS.files, title: 'Recent files', note: 'Files shared in this workspace will show here.' },
] as const;

export function WorkspaceHome() {
  const workspace = useOutletContext<WorkspaceSummary | null>();
  const { ref = '' } = useParams();
  const { search } = useLocation();
  const { state } = useSession();
  const me = state.status === 'signedIn' ? state.me : null;
  const scope = new URLSearchParams(search).get('scope');
  const space = scope ? workspace?.sub_projects?.find((s) => s.id === scope) : undefined;
  const name = workspace?.name ?? 'Workspace';
  return (
    <div className="workspace-home" data-page="home">
      <header className="home-head">
        <Avatar name={name} url={null} size="lg" square />
        <div className="home-head-text">
          <p className="home-greeting">{me ? greeting(new Date().getHours(), firstName(me.name, me.email)) : 'Welcome'}</p>
          <h1>{name}</h1>
          {space?.name && <p className="home-space">{space.name}</p>}
        </div>
      </header>
      <div className="home-grid">
        {me ? <HomeChats me={me.id} routeRef={ref} /> : <SignedOutChats />}
        {me && workspace && (
          <Suspense fallback={null}>
            <HomeTasks account={me.id} workspace={workspace} scope={scope} tasksHref={`/p/${ref}/tasks${scope ? `?scope=${encodeURIComponent(scope)}` : ''}`} />
          </Suspense>
        )}
        {PLACES.map((place) => (
          <HomeCard key={place.title} icon={place.icon} title={place.title}>
            <HomeCardNote>{place.note}</HomeCardNote>
          </HomeCard>
        ))}
      </div>
    </div>
  );
}
