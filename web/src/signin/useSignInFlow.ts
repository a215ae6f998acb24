/**
 * The sign-in page's flow: one SignInFlow per page visit, shown while the page is mounted and
 * given the page's latest setup on every render.
 */
import { useEffect, useState, useSyncExternalStore } from 'react';
import { SignInFlow, type SignInFlowState, type SignInSetup } from './signInFlow';

export function useSignInFlow(setup: SignInSetup): [SignInFlowState, SignInFlow] {
  const [flow] = useState(() => new SignInFlow(setup));
  flow.update(setup);
  useEffect(() => {
    flow.open();
    return () => flow.close();
  }, [flow]);
  const state = useSyncExternalStore(flow.subscribe, flow.getState, flow.getState);
  return [state, flow];
}
