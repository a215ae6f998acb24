/**
 * WebSocket upgrades of the HTTP server. `/ws` is accepted and closed at once with a reason,
 * because realtime events are not served yet; the client then backs off and tries again.
 */
import type { Server } from 'node:http';
import { WebSocketServer } from 'ws';

export const REALTIME_NOT_READY = 'Realtime events are not served by this devservice yet.';
/** "Try again later": the client reconnects with its backoff. */
export const TRY_AGAIN_LATER = 1013;

export function attachUpgrades(server: Server): () => void {
  const sockets = new WebSocketServer({ noServer: true });
  server.on('upgrade', (request, socket, head) => {
    const path = (request.url ?? '').split('?')[0];
    if (path !== '/ws') {
      socket.end('HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    sockets.handleUpgrade(request, socket, head, (ws) => ws.close(TRY_AGAIN_LATER, REALTIME_NOT_READY));
  });
  return () => {
    for (const client of sockets.clients) client.terminate();
    sockets.close();
  };
}
