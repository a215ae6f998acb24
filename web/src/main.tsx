/**
 * The main module. Boot order: module-level set-up (desktop flag, status bar height, the tab's
 * account slot and its identity client, theme), the public website's own redirect, then the
 * React root.
 */
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './boot/App';
import { startAppearance } from './boot/appearance';
import { markDocument } from './boot/documentSetup';
import { publicSiteStep } from './boot/publicSite';
import { currentWindowRole, isDesktop } from './bridge/desktop';
import { config } from './config';
import { startPageSession } from './session/start';
import '@fontsource-variable/inter/wght.css';
import './ui/tokens.css';
import './ui/base.css';
import './styles/app.css';

markDocument(isDesktop(), currentWindowRole());
startPageSession();
startAppearance();

function start(): void {
  const step = publicSiteStep(new URL(window.location.href), config.publicSiteOrigin, config.webAppOrigin);
  if (step.kind === 'redirect') {
    window.location.replace(step.to);
    return;
  }
  // The public website is not an installable app.
  if (step.kind === 'publicSite') document.querySelector('link[rel="manifest"]')?.remove();
  const root = document.getElementById('root');
  if (root) {
    createRoot(root).render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
  }
}

start();
