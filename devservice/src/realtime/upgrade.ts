/**
 * WebSocket upgrades of the HTTP server: `/ws` carries realtime events; other paths are refused.
 * A heartbeat (WebSocket ping) ends sockets whose peer went away without closing, so presence
 * and delivery never keep a dead connection.
 */
import type { Server } from 'node:http';
import { WebSocketServer } from 'ws';
import type { Db } from '../db/database.js';
import type { Settings } from '../settings.js';
import { busOf } from './bus.js';
import { CLOSE_GOING_AWAY, Connection } from './connection.js';
import { Hub } from './hub.js';

export interface RealtimeOptions {
  db: Db;
  settings: Pick<Settings, 'projectId' | 'authMode'>;
  /** How long a new socket may take to send `auth`. */
  authTimeoutMs?: number;
  /** How often sockets are pinged; one unanswered ping ends the socket. */
  heartbeatMs?: number;
}

/** Larger client messages are refused by the socket itself (close 1009). */
const MAX_CLIENT_MESSAGE_BYTES = 64 * 1024;

export function attachUpgrades(server: Server, options: RealtimeOptions): () => void {
  const bus = busOf(options.db);
  const hub = new Hub(options.db, bus);
  const sockets = new WebSocketServer({ noServer: true, maxPayload: MAX_CLIENT_MESSAGE_BYTES });
  const connections = new Set<Connection>();
  const deps = { db: options.db, settings: options.settings, hub, bus, authTimeoutMs: options.authTimeoutMs ?? 10_000 };

  server.on('upgrade', (request, socket, head) => {
    const path = (request.url ?? '').split('?')[0];
    if (path !== '/ws') {
      socket.end('HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    sockets.handleUpgrade(request, socket, head, (ws) => {
      const connection = new Connection(ws, deps);
      connections.add(connection);
      ws.on('close', () => connections.delete(connection));
    });
  });

  const beat = setInterval(() => {
    for (const connection of connections) connection.heartbeat();
  }, options.heartbeatMs ?? 30_000);
  beat.unref();

  return () => {
    clearInterval(beat);
    for (const connection of connections) connection.close(CLOSE_GOING_AWAY, 'The service is shutting down.');
    for (const client of sockets.clients) client.terminate();
    sockets.close();
    hub.close();
  };
}
