/** What a workspace page shows when the workspace itself could not be loaded. */
import { Ban, SearchX, WifiOff } from 'lucide-react';
import { Link } from 'react-router';
import { config } from '../config';
import type { ServiceError } from '../service/serviceError';
import { EmptyState } from '../ui/EmptyState';

export interface WorkspaceErrorProps {
  error: ServiceError;
  /** The signed-in user's email, or null when signed out. */
  email: string | null;
  retry(): void;
}

function BackLink({ signedIn }: { signedIn: boolean }) {
  return signedIn ? <Link to="/">Your workspaces</Link> : <Link to="/signin">Sign in</Link>;
}

export function WorkspaceError({ error, email, retry }: WorkspaceErrorProps) {
  const signedIn = email !== null;
  if (error.status === 0) {
    return (
      <section className="message-screen" data-workspace-error="unreachable">
        <EmptyState
          icon={<WifiOff size={22} />}
          title="We couldn't reach Moxlin"
          level={1}
          actions={
            <button type="button" className="primary" onClick={retry}>
              Try again
            </button>
          }
        >
          <p>Check your connection and try again.</p>
        </EmptyState>
      </section>
    );
  }
  if (error.code === 'suspended') {
    return (
      <section className="message-screen" data-workspace-error="suspended">
        <EmptyState icon={<Ban size={22} />} title="This workspace is suspended" level={1} tone="danger" actions={<BackLink signedIn={signedIn} />}>
          <p>Nobody can open it until its owner sorts out what caused the suspension.</p>
          <p>
            If you think this is a mistake, write to <a href={`mailto:${config.supportEmail}`}>{config.supportEmail}</a>.
          </p>
        </EmptyState>
      </section>
    );
  }
  return (
    <section className="message-screen" data-workspace-error="not-found">
      <EmptyState icon={<SearchX size={22} />} title="We couldn't find that workspace" level={1} actions={<BackLink signedIn={signedIn} />}>
        {signedIn ? (
          <p>It may have been deleted, made private, or the link is wrong. Ask the owner if you're meant to be on it.</p>
        ) : (
          <p>It may be private, or the link is wrong. If someone invited you, sign in and open their link again.</p>
        )}
        {signedIn && error.status === 404 && <p>Signed in as {email}. Switch or add the account invited to this workspace to reopen this link.</p>}
      </EmptyState>
    </section>
  );
}
