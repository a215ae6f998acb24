// One request at a time per session: two pieces applied at once could both start from the same
// received count and interleave their writes.
export class SessionLocks {
  private readonly tails = new Map<string, Promise<void>>();

  run(id: string, task: () => Promise<void>): Promise<void> {
    const previous = this.tails.get(id) ?? Promise.resolve();
    const current = previous.then(task);
    const tail = current.catch(() => undefined);
    this.tails.set(id, tail);
    void tail.then(() => {
      if (this.tails.get(id) === tail) this.tails.delete(id);
    });
    return current;
  }
}
