/**
 * What the open conversation watches in the page: whether the document is hidden, and the moments
 * to refresh (shown again, focus, back online). Injectable so the view runs outside a browser.
 */
export interface ViewEnvironment {
  hidden(): boolean;
  /** Calls `wake` when the document becomes visible, the window gains focus or comes online. */
  onWake(wake: () => void): () => void;
}

export const browserEnvironment: ViewEnvironment = {
  hidden: () => typeof document !== 'undefined' && document.visibilityState === 'hidden',
  onWake(wake) {
    if (typeof window === 'undefined' || typeof document === 'undefined') return () => undefined;
    const visible = () => {
      if (document.visibilityState === 'visible') wake();
    };
    document.addEventListener('visibilitychange', visible);
    window.addEventListener('focus', wake);
    window.addEventListener('online', wake);
    return () => {
      document.removeEventListener('visibilitychange', visible);
      window.removeEventListener('focus', wake);
      window.removeEventListener('online', wake);
    };
  },
};

/** An environment with nothing to watch (tests, and pages without a document). */
export const quietEnvironment: ViewEnvironment = { hidden: () => false, onWake: () => () => undefined };
