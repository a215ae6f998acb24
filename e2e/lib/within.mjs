// Waits for `promise` at most `ms`; `fallback` when it has not settled by then. The timer is
// cleared either way, so a test file does not linger for the whole limit after it is done.
export function within(promise, ms, fallback = null) {
  let timer;
  const limit = new Promise((resolve) => { timer = setTimeout(() => resolve(fallback), ms); });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}
