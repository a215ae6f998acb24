// The application's routes as a test renders them: behind the real browser router, with a given
// session, the real workspaces provider and a stand-in service answering by path.
import type { ReactNode } from 'react';
import { BrowserRouter } from 'react-router';
import { vi } from 'vitest';
import { FlashProvider } from '../flash/FlashProvider';
import { WindowFrame } from '../boot/frames/WindowFrame';
import { AppRoutes } from '../boot/routes';
import { WorkspacesProvider } from '../workspaces/WorkspacesProvider';
import { SessionContext } from '../session/SessionProvider';
import type { SessionContextValue, SessionState } from '../session/sessionTypes';
import { TooltipProvider } from '../ui/Tooltip';
import { mount, type Mounted } from './mount';

export type ServiceAnswer = { status: number; body?: unknown } | 'unreachable';

/** The service as the page sees it: answers by path (with query), 404 otherwise; returns every path asked for. */
export function stubService(answers: Record<string, ServiceAnswer>): string[] {
  const asked: string[] = [];
  vi.stubGlobal('fetch', async (input: string) => {
    const url = new URL(input);
    const path = url.pathname.replace('/api/v1', '') + url.search;
    asked.push(path);
    const answer = answers[path] ?? { status: 404, body: { code: 'not_found', message: 'Not found.' } };
    if (answer === 'unreachable') throw new TypeError('Failed to fetch');
    return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status, headers: { 'content-type': 'application/json' } });
  });
  return asked;
}

/**
 * Opens `path` with the session in `state`. With `frame`, the routes sit in the application
 * frame (sidebar and all) as in a browser's main window.
 */
export async function openApp(path: string, state: SessionState, options: { frame?: boolean } = {}): Promise<{ mounted: Mounted; session: SessionContextValue }> {
  window.history.replaceState(null, '', path);
  const session: SessionContextValue = { state, retry: vi.fn(), signOut: vi.fn(async () => undefined), setMe: vi.fn() };
  const routes: ReactNode = options.frame ? (
    <WindowFrame role="main" desktop={false}>
      <AppRoutes />
    </WindowFrame>
  ) : (
    // The frame provides tooltips to every page; without it the pages still need them.
    <TooltipProvider>
      <AppRoutes />
    </TooltipProvider>
  );
  const mounted = await mount(
    <BrowserRouter>
      <SessionContext.Provider value={session}>
        <WorkspacesProvider>
          <FlashProvider>{routes}</FlashProvider>
        </WorkspacesProvider>
      </SessionContext.Provider>
    </BrowserRouter>,
  );
  return { mounted, session };
}

/** Undoes what a test of the app left behind: its tree, the stand-in service, stored values. */
export function closeApp(mounted: Mounted | undefined): void {
  mounted?.unmount();
  vi.unstubAllGlobals();
  localStorage.clear();
}

export const currentAddress = (): string => window.location.pathname + window.location.search;
