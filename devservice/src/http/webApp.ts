/**
 * Serves the built web app to browsers: its files as they are, and index.html for every other
 * page address (the app routes itself). Without a build it says how to make one.
 */
import fastifyStatic from '@fastify/static';
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

export const NO_BUILD_MESSAGE = 'The web app has not been built yet. Run "make web" and reload this page.';

export async function registerWebApp(app: FastifyInstance, webRoot: string): Promise<void> {
  if (existsSync(webRoot)) {
    // The root address is the app's page too: without an index the plugin refuses it as a folder.
    await app.register(fastifyStatic, { root: webRoot, prefix: '/', wildcard: true, index: 'index.html', cacheControl: false });
  }
}

/** The answer for a GET that no route or file matched; false when it is not a page address. */
export function sendWebPage(webRoot: string, request: FastifyRequest, reply: FastifyReply): FastifyReply | false {
  if (request.method !== 'GET' && request.method !== 'HEAD') return false;
  const path = request.url.split('?')[0] ?? '/';
  // A missing file (a name with an extension) is a 404, not the app's page.
  if (/\.[A-Za-z0-9]+$/.test(path.split('/').pop() ?? '')) return false;
  if (!existsSync(join(webRoot, 'index.html'))) {
    return reply.code(503).type('text/plain; charset=utf-8').send(NO_BUILD_MESSAGE);
  }
  return reply.header('Cache-Control', 'no-cache').type('text/html; charset=utf-8').sendFile('index.html', webRoot);
}
