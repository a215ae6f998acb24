/** Pages that need a signed-in user: spinner while loading, sign-in when signed out. */
import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import { useSession } from '../session/SessionProvider';
import { ConnectionError } from '../screens/ConnectionError';
import { Spinner } from '../screens/Spinner';

export function AuthGate({ children }: { children: ReactNode }) {
  const { state } = useSession();
  switch (state.status) {
    case 'loading':
      return <Spinner />;
    case 'signedOut':
      return <Navigate to="/signin" replace />;
    case 'error':
      return <ConnectionError />;
    case 'signedIn':
      return <>{children}</>;
  }
}
