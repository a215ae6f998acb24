/**
 * Test support: a bare LiveKit signal client over a WebSocket (no media), which keeps the messages
 * it got and can wait for one of a kind.
 */
import { WebSocket } from 'ws';
import { SignalRequest, SignalResponse } from '@livekit/protocol';

export type SignalClient = ReturnType<typeof signalClient>;

/** A bare signal client: the messages it got, and a way to wait for one. */
export function signalClient(url: string) {
  const ws = new WebSocket(url);
  const got: SignalResponse['message'][] = [];
  const waiters: (() => void)[] = [];
  ws.on('message', (data: Buffer) => {
    got.push(SignalResponse.fromBinary(new Uint8Array(data)).message);
    waiters.splice(0).forEach((wake) => wake());
  });
  ws.on('close', () => waiters.splice(0).forEach((wake) => wake()));
  return {
    ws,
    got,
    send: (message: SignalRequest['message']) => ws.send(new SignalRequest({ message }).toBinary()),
    async next<C extends NonNullable<SignalResponse['message']['case']>>(kind: C, limitMs = 10_000) {
      const end = Date.now() + limitMs;
      for (;;) {
        const found = got.find((m) => m.case === kind);
        if (found) return found as Extract<SignalResponse['message'], { case: C }>;
        if (Date.now() > end || ws.readyState === ws.CLOSED) throw new Error(`no ${kind} message; got ${got.map((m) => m.case).join(', ')}`);
        await new Promise<void>((resolve) => { waiters.push(resolve); setTimeout(resolve, 200); });
      }
    },
  };
}

