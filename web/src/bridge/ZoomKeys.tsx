/**
 * Desktop mode: Ctrl (or Cmd) with +, = or - changes the view size, with 0 resets it; the
 * signed-in user's size is applied at start and when the user changes.
 */
import { useEffect, useRef } from 'react';
import { useFlash } from '../flash/FlashProvider';
import { useSignedInUserId } from '../session/SessionProvider';
import { setWebviewZoom } from './windowOps';
import { storedZoom, zoomActionOf, ZoomController, zoomStorageKey } from './zoom';

function readStoredZoom(userId: string | null): number {
  if (!userId) return 1;
  try {
    return storedZoom(localStorage.getItem(zoomStorageKey(userId)));
  } catch {
    return 1;
  }
}

export function ZoomKeys() {
  const userId = useSignedInUserId();
  const { show } = useFlash();
  const announce = useRef(show);
  announce.current = show;

  useEffect(() => {
    const initial = readStoredZoom(userId);
    setWebviewZoom(initial).catch(() => undefined);
    const controller = new ZoomController(initial, {
      apply: setWebviewZoom,
      save: (factor) => {
        if (!userId) return;
        try {
          localStorage.setItem(zoomStorageKey(userId), String(factor));
        } catch {
          // The size still applies to this session.
        }
      },
      announce: (text) => announce.current(text),
    });
    const onKeyDown = (event: KeyboardEvent) => {
      const action = zoomActionOf(event, window.location.pathname);
      if (!action) return;
      event.preventDefault();
      void controller.change(action);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [userId]);

  return null;
}
