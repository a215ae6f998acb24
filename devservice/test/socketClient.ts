/**
 * A signed-in `/ws` client for contract tests: keeps every event it receives; `next` waits for a
 * matching one, and `settled` answers everything received once a ping's pong has come back
 * (events of a REST change are written before that change answers).
 */
import WebSocket from 'ws';

export type Frame = Record<string, any>;

export class EventClient {
  private frames: Frame[] = [];
  private waiters: { match: (f: Frame) => boolean; resolve: (f: Frame) => void }[] = [];

  private constructor(private readonly ws: WebSocket) {
    ws.on('message', (data) => {
      const frame = JSON.parse(data.toString()) as Frame;
      const waiter = this.waiters.find((w) => w.match(frame));
      if (waiter) {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        waiter.resolve(frame);
      } else this.frames.push(frame);
    });
  }

  static async open(origin: string, token: string): Promise<EventClient> {
    const ws = new WebSocket(`${origin.replace('http', 'ws')}/ws`);
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    const client = new EventClient(ws);
    ws.send(JSON.stringify({ type: 'auth', token }));
    await client.next((f) => f.type === 'ready');
    return client;
  }

  next(match: (f: Frame) => boolean): Promise<Frame> {
    const found = this.frames.find(match);
    if (found) {
      this.frames.splice(this.frames.indexOf(found), 1);
      return Promise.resolve(found);
    }
    return new Promise((resolve) => this.waiters.push({ match, resolve }));
  }

  /** Takes every event received so far whose type starts with one of the prefixes. */
  async settled(...prefixes: string[]): Promise<Frame[]> {
    this.ws.send(JSON.stringify({ type: 'ping' }));
    await this.next((f) => f.type === 'pong');
    const taken = this.frames.filter((f) => prefixes.some((p) => String(f.type).startsWith(p)));
    this.frames = this.frames.filter((f) => !taken.includes(f));
    return taken;
  }

  close(): void {
    this.ws.terminate();
  }
}
