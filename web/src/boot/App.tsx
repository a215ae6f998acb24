/** The application's root: the router, the desktop link router and the page host. */
import { useEffect } from 'react';
import { BrowserRouter } from 'react-router';
import { DesktopLinkRouter } from '../bridge/DesktopLinkRouter';
import { isDesktop } from '../bridge/desktop';
import { PageHost } from './PageHost';

/** Everything inside the router; tests mount it in a memory router. */
export function ApplicationTree() {
  // The entry document hid the landing page before paint; from here React decides what shows.
  useEffect(() => document.documentElement.classList.remove('has-session'), []);
  return (
    <>
      {isDesktop() && <DesktopLinkRouter />}
      <PageHost />
    </>
  );
}

export function App() {
  return (
    <BrowserRouter>
      <ApplicationTree />
    </BrowserRouter>
  );
}
