/** A small stand-in for the service's REST interface on loopback, answering per path. */
import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface ApiCall {
  method: string;
  path: string;
  headers: http.IncomingHttpHeaders;
  body: string;
}

export type ApiHandler = (call: ApiCall, res: http.ServerResponse) => void;

export interface ApiServer {
  origin: string;
  calls: ApiCall[];
  /** Answers `METHOD /path` (the path after /api/v1, with its query). */
  on(route: string, handler: ApiHandler): void;
  close(): Promise<void>;
}

export function json(res: http.ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}): void {
  res.writeHead(status, { 'Content-Type': 'application/json', ...headers });
  res.end(JSON.stringify(body));
}

export async function startApiServer(): Promise<ApiServer> {
  const routes = new Map<string, ApiHandler>();
  const calls: ApiCall[] = [];
  const server = http.createServer((req, res) => {
    const parts: Buffer[] = [];
    req.on('data', (part: Buffer) => parts.push(part));
    req.on('end', () => {
      const path = (req.url ?? '').replace(/^\/api\/v1/, '');
      const call = { method: req.method ?? '', path, headers: req.headers, body: Buffer.concat(parts).toString() };
      calls.push(call);
      const handler = routes.get(`${call.method} ${path}`);
      if (handler) handler(call, res);
      else json(res, 404, { code: 'not_found', message: `Nothing answers ${call.method} ${path} here.` });
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    calls,
    on: (route, handler) => routes.set(route, handler),
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
