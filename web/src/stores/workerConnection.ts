/**
 * The page's side of a store worker: one worker, created on first use, replies matched by request
 * number. Outcomes are values: the reply, or why there is none (no workers here, the worker
 * failed, or the time limit passed). A failed worker is terminated and the next request starts a
 * new one.
 */

export interface WorkerLike {
  postMessage(message: unknown): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
}

/** Makes the worker; returns null (or throws) where workers are unavailable. */
export type WorkerFactory = () => WorkerLike | null;

export type WorkerOutcome =
  | { ok: true; reply: Record<string, unknown> }
  | { ok: false; reason: 'unavailable' | 'failed' | 'timeout' };

interface Waiting {
  settle(outcome: WorkerOutcome): void;
}

export class WorkerConnection {
  private worker: WorkerLike | null = null;
  private readonly waiting = new Map<number, Waiting>();
  private next = 1;

  /**
   * `idField` names the request-number field of this worker's protocol; `notice` receives the
   * messages the worker sends of its own accord (those without a request number).
   */
  constructor(
    private readonly create: WorkerFactory,
    private readonly idField: string,
    private readonly notice: (message: Record<string, unknown>) => void = () => undefined,
  ) {}

  /** Sends one request; `timeoutMs` null waits as long as the worker lives. */
  send(body: Record<string, unknown>, timeoutMs: number | null): Promise<WorkerOutcome> {
    const worker = this.ensureWorker();
    if (!worker) return Promise.resolve({ ok: false, reason: 'unavailable' });
    const number = this.next++;
    return new Promise<WorkerOutcome>((resolve) => {
      let timer: ReturnType<typeof setTimeout> | undefined;
      this.waiting.set(number, {
        settle: (outcome) => {
          if (timer !== undefined) clearTimeout(timer);
          this.waiting.delete(number);
          resolve(outcome);
        },
      });
      if (timeoutMs !== null) timer = setTimeout(() => this.waiting.get(number)?.settle({ ok: false, reason: 'timeout' }), timeoutMs);
      try {
        worker.postMessage({ ...body, [this.idField]: number });
      } catch {
        // A request that cannot be cloned fails alone; the worker itself is fine.
        this.waiting.get(number)?.settle({ ok: false, reason: 'failed' });
      }
    });
  }

  private ensureWorker(): WorkerLike | null {
    if (this.worker) return this.worker;
    let worker: WorkerLike | null;
    try {
      worker = this.create();
    } catch {
      worker = null;
    }
    if (!worker) return null;
    worker.onmessage = (event: MessageEvent) => this.receive(worker, event.data);
    worker.onerror = () => this.fail(worker);
    worker.onmessageerror = () => this.fail(worker);
    this.worker = worker;
    return worker;
  }

  private receive(from: WorkerLike, data: unknown): void {
    if (from !== this.worker || !data || typeof data !== 'object') return;
    const reply = data as Record<string, unknown>;
    const number = reply[this.idField];
    if (typeof number === 'number') this.waiting.get(number)?.settle({ ok: true, reply });
    else this.notice(reply);
  }

  private fail(worker: WorkerLike): void {
    if (worker !== this.worker) return;
    this.worker = null;
    try {
      worker.terminate();
    } catch {
      // Already gone.
    }
    for (const waiting of [...this.waiting.values()]) waiting.settle({ ok: false, reason: 'failed' });
  }
}
