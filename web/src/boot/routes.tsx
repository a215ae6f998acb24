/**
 * The route table. Pages whose work comes later say so; gated pages sit behind the auth gate.
 */
import { lazy, Suspense, type ReactNode } from 'react';
import { Navigate, Route, Routes, useLocation, useParams, useSearchParams } from 'react-router';
import { FinishPage } from '../signin/FinishPage';
import { HandOffPage } from '../signin/HandOffPage';
import { SignInPage } from '../signin/SignInPage';
import { ChatTab, NoConversation } from '../conversations/ChatTab';
import { ConversationPane } from '../conversations/ConversationPane';
import { WorkspaceHome } from '../workspaceHome/WorkspaceHome';
import { AuthGate } from './AuthGate';
import { HomePage } from './home/HomePage';
import { NotBuiltPage } from '../screens/NotBuiltPage';
import { WorkspaceLayout } from '../workspaces/WorkspaceLayout';
import { MeetingPage as MeetingPageBody } from '../meetings/MeetingPage';
import { GuestPage } from '../meetings/GuestPage';

// The task views are a chunk of their own, loaded when the section first opens.
const TasksPage = lazy(() => import('../tasks/TasksPage').then((m) => ({ default: m.TasksPage })));
const TimePage = lazy(() => import('../tasks/TimePage').then((m) => ({ default: m.TimePage })));

const page = (id: string, title: string) => <NotBuiltPage page={id} title={title} />;
const gated = (element: ReactNode) => <AuthGate>{element}</AuthGate>;
const signInPage = (id: string, element: ReactNode) => <div data-page={id}>{element}</div>;

const PUBLIC_PAGES: [path: string, title: string][] = [
  ['pricing', 'Pricing'],
  ['terms', 'Terms of service'],
  ['privacy', 'Privacy'],
  ['developers', 'Developers'],
  ['downloads', 'Downloads'],
  ['contact', 'Contact'],
  ['cookies', 'Cookies'],
];

const WORKSPACE_TABS: [path: string, id: string, title: string][] = [
  ['sub-projects', 'spaces', 'Spaces'],
  ['spaces', 'spaces', 'Spaces'],
  ['meetings', 'meetings', 'Meetings'],
  ['board', 'boards', 'Boards'],
  ['board/:id', 'board', 'Board'],
  ['files', 'files', 'Files'],
  ['extensions', 'extensions', 'Extensions'],
  ['people', 'people', 'People'],
  ['people/:uid', 'person', 'Person'],
  ['agents/new', 'new-agent', 'New agent'],
  ['setup', 'setup', 'Set-up'],
  ['upgrade', 'upgrade', 'Upgrade'],
  ['agents/:id', 'agent', 'Agent'],
  ['settings', 'settings', 'Workspace settings'],
];

/** `/p/:ref` itself goes to the workspace's home, keeping its query (a space scope). */
function WorkspaceIndex() {
  const { search } = useLocation();
  return <Navigate to={`home${search}`} replace />;
}

/** A new meeting id mounts a new meeting page, so no state of the previous meeting survives. */
function MeetingPage() {
  const { mid } = useParams();
  return <MeetingPageBody key={mid} />;
}

/** Organisation approvals come back without a signed-in user; other connector returns need one. */
function ConnectorReturn() {
  const [search] = useSearchParams();
  const approval = search.get('state') === 'admin' || search.has('admin_consent');
  if (approval) return page('connector-approval', 'Organisation approval');
  return gated(page('connector-return', 'Connecting your account'));
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/signin" element={signInPage('signin', <SignInPage />)} />
      <Route path="/signin/desktop" element={signInPage('signin-desktop', <HandOffPage kind="desktop" />)} />
      <Route path="/signin/mobile" element={signInPage('signin-mobile', <HandOffPage kind="mobile" />)} />
      <Route path="/signin/finish" element={signInPage('signin-finish', <FinishPage />)} />
      <Route path="/oauth/authorize" element={page('oauth-authorize', 'Allow access')} />
      {PUBLIC_PAGES.map(([path, title]) => (
        <Route key={path} path={`/${path}`} element={page(path, title)} />
      ))}
      <Route path="/" element={<HomePage />} />
      <Route path="/share/files/:id" element={page('shared-file', 'Shared file')} />
      <Route path="/share/folders/:id" element={page('shared-folder', 'Shared folder')} />
      <Route path="/invite/:token" element={page('invite', 'Workspace invitation')} />
      <Route path="/meet/:token" element={<GuestPage />} />
      <Route path="/keys" element={gated(page('keys', 'API keys'))} />
      <Route path="/tasks" element={gated(page('my-tasks', 'My tasks'))} />
      <Route path="/discover" element={gated(page('discover', 'Discover workspaces'))} />
      <Route path="/connect/github" element={gated(page('connect-github', 'Connecting GitHub'))} />
      <Route path="/connect/:service" element={<ConnectorReturn />} />
      <Route path="/microsoft-approve" element={page('organisation-approve', 'Organisation approval')} />
      <Route path="/admin/github-app" element={gated(page('admin-github-app', 'GitHub app'))} />
      <Route path="/files" element={gated(page('my-files', 'My files'))} />
      <Route path="/feedback/:id?" element={gated(page('feedback', 'Feedback'))} />
      <Route path="/account" element={gated(page('account', 'Account'))} />
      <Route path="/admin" element={gated(page('admin', 'Administration'))} />
      <Route path="/new" element={gated(page('new-workspace', 'Start a workspace'))} />
      <Route path="/p/:ref" element={<WorkspaceLayout />}>
        <Route index element={<WorkspaceIndex />} />
        <Route path="home" element={<WorkspaceHome />} />
        <Route path="meetings/:mid" element={<MeetingPage />} />
        <Route
          path="tasks"
          element={
            <Suspense fallback={null}>
              <TasksPage />
            </Suspense>
          }
        />
        <Route
          path="time"
          element={
            <Suspense fallback={null}>
              <TimePage />
            </Suspense>
          }
        />
        <Route path="chat" element={<ChatTab />}>
          <Route index element={<NoConversation />} />
          <Route path=":cid" element={<ConversationPane />} />
        </Route>
        {WORKSPACE_TABS.map(([path, id, title]) => (
          <Route key={path} path={path} element={page(id, title)} />
        ))}
      </Route>
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
