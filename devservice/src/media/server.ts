/**
 * The media room's HTTP server: the signal paths (`/rtc`, `/rtc/v1`) upgraded to WebSockets,
 * their `/validate` forms (where a client learns why its connection was refused), and the
 * room-control API under `/twirp/`. `close()` tells clients to reconnect, then stops.
 */
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { WebSocketServer } from 'ws';
import { MediaRoom, type MediaRoomOptions } from './mediaRoom.js';
import { answerTwirp } from './roomService.js';
import { readSignalOpen, signalRoute } from './signalRequest.js';

export interface MediaRoomServer {
  /** ws://host:port, the URL clients connect to. */
  url: string;
  port: number;
  media: MediaRoom;
  close(): Promise<void>;
}

export interface MediaRoomServerOptions extends MediaRoomOptions {
  host: string;
  port: number;
}

/** Signal messages are small; a larger frame is a broken or hostile client. */
const MAX_SIGNAL_FRAME_BYTES = 1024 * 1024;
const MAX_TWIRP_BODY_BYTES = 1024 * 1024;

function plain(res: http.ServerResponse, status: number, text: string): void {
  // The web SDK fetches /validate from the page's origin.
  res.writeHead(status, { 'content-type': 'text/plain; charset=utf-8', 'access-control-allow-origin': '*' }).end(text);
}

function readBody(req: http.IncomingMessage): Promise<string | null> {
  return new Promise((resolve) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_TWIRP_BODY_BYTES) {
        resolve(null);
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', () => resolve(null));
  });
}

export async function startMediaRoomServer(options: MediaRoomServerOptions): Promise<MediaRoomServer> {
  const media = new MediaRoom(options);
  const sockets = new WebSocketServer({ noServer: true, maxPayload: MAX_SIGNAL_FRAME_BYTES });

  const server = http.createServer((req, res) => {
    void (async () => {
      const url = new URL(req.url ?? '/', 'http://media-room');
      if (req.method === 'OPTIONS') {
        res.writeHead(204, { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*', 'access-control-allow-methods': 'GET, POST' }).end();
        return;
      }
      const route = signalRoute(url.pathname);
      if (route?.validate && req.method === 'GET') {
        const open = readSignalOpen(route.path, url.searchParams, req.headers.authorization);
        const admitted = open.ok ? await media.admit(open.value) : open;
        plain(res, admitted.ok ? 200 : admitted.status, admitted.ok ? 'success' : admitted.message);
        return;
      }
      if (url.pathname.startsWith('/twirp/') && req.method === 'POST') {
        const body = await readBody(req);
        const answer = body === null
          ? { status: 400, body: { code: 'invalid_argument', msg: 'the body is too large' } }
          : await answerTwirp(media, url.pathname.slice('/twirp/'.length), req.headers.authorization, body);
        res.writeHead(answer.status, { 'content-type': 'application/json' }).end(JSON.stringify(answer.body));
        return;
      }
      plain(res, 404, 'not found');
    })().catch((error: unknown) => {
      options.log(`request ${req.url ?? ''} failed: ${error instanceof Error ? error.message : String(error)}`);
      if (!res.headersSent) plain(res, 500, 'the media room could not answer');
    });
  });

  server.on('upgrade', (req, socket, head) => {
    const refuseUpgrade = (status: number, text: string) => {
      socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status] ?? ''}\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`);
    };
    void (async () => {
      const url = new URL(req.url ?? '/', 'http://media-room');
      const route = signalRoute(url.pathname);
      if (!route || route.validate) return refuseUpgrade(404, 'not found');
      const open = readSignalOpen(route.path, url.searchParams, req.headers.authorization);
      if (!open.ok) return refuseUpgrade(open.status, open.message);
      const admitted = await media.admit(open.value);
      if (!admitted.ok) return refuseUpgrade(admitted.status, admitted.message);
      sockets.handleUpgrade(req, socket, head, (ws) => media.connect(ws, open.value, admitted.value));
    })().catch((error: unknown) => {
      options.log(`signal upgrade failed: ${error instanceof Error ? error.message : String(error)}`);
      refuseUpgrade(500, 'the media room could not take the connection');
    });
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port, options.host, () => resolve());
  });
  const port = (server.address() as AddressInfo).port;
  return {
    url: `ws://${options.host}:${port}`,
    port,
    media,
    async close() {
      media.close();
      for (const client of sockets.clients) client.terminate();
      sockets.close();
      server.closeAllConnections();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
