/**
 * One request at a time: asking while one runs remembers the wish, and the request runs once more
 * after the running one ends, however often it was asked meanwhile.
 */
export function singleFlight(run: () => Promise<void>): () => void {
  let running = false;
  let again = false;
  const start = (): void => {
    if (running) {
      again = true;
      return;
    }
    running = true;
    again = false;
    void run()
      .catch(() => undefined)
      .finally(() => {
        running = false;
        if (again) start();
      });
  };
  return start;
}
