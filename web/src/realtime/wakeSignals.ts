/**
 * Moments when a dormant connection deserves another look: the page became visible, the window
 * gained focus, the browser came back online. Browsers slow or freeze timers of hidden pages, so
 * these are what notice a connection that died while nobody was looking.
 */
export type WakeSource = (wake: () => void) => () => void;

export const pageWakeSignals: WakeSource = (wake) => {
  const onVisibility = () => {
    if (document.visibilityState === 'visible') wake();
  };
  document.addEventListener('visibilitychange', onVisibility);
  window.addEventListener('focus', wake);
  window.addEventListener('online', wake);
  return () => {
    document.removeEventListener('visibilitychange', onVisibility);
    window.removeEventListener('focus', wake);
    window.removeEventListener('online', wake);
  };
};
