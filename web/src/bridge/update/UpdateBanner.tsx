/**
 * Desktop main window: the update banner. Checks 15 seconds after start, every 6 hours, and
 * when the tray asks (`desktop-check-update`).
 */
import { Download } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { Banner } from '../../ui/Banner';
import { reportUpdateFailure, storeManagedUpdates } from '../commands';
import { HOST_EVENTS, useHostEvent } from '../hostEvents';
import { CHECK_INTERVAL_MS, FIRST_CHECK_DELAY_MS, UpdateController, type BannerState } from './updateController';

async function hostUpdater() {
  const [updater, app, process] = await Promise.all([import('../shell/updater'), import('../shell/app'), import('../shell/process')]);
  return { updater, app, process };
}

export function UpdateBanner() {
  const [state, setState] = useState<BannerState>({ kind: 'hidden' });
  const controller = useMemo(
    () =>
      new UpdateController({
        storeManaged: storeManagedUpdates,
        check: async () => (await hostUpdater()).updater.check(),
        relaunch: async () => (await hostUpdater()).process.relaunch(),
        installedVersion: async () => (await hostUpdater()).app.getVersion(),
        reportFailure: reportUpdateFailure,
        onChange: setState,
      }),
    [],
  );

  useEffect(() => {
    const first = setTimeout(() => void controller.check(false), FIRST_CHECK_DELAY_MS);
    const every = setInterval(() => void controller.check(false), CHECK_INTERVAL_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
    };
  }, [controller]);
  useHostEvent(HOST_EVENTS.checkUpdate, () => void controller.check(true));

  if (state.kind === 'hidden') return null;
  return (
    <Banner
      className="update-banner"
      icon={<Download size={16} />}
      actions={
        <>
          {state.kind === 'available' && (
            <button type="button" className="primary" onClick={() => void controller.install()}>
              Update and restart
            </button>
          )}
          {state.kind !== 'busy' && (
            <button type="button" className="ghost" onClick={() => controller.dismiss()}>
              Dismiss
            </button>
          )}
        </>
      }
    >
      {state.text}
    </Banner>
  );
}
