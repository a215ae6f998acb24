/**
 * Controls that end-to-end tests use to make the service slow on purpose. They exist only when
 * MOXLIN_DEVSERVICE_TEST_CONTROLS=1; a normal start has none of these routes.
 */
import type { FastifyInstance } from 'fastify';
import { setTimeout as sleep } from 'node:timers/promises';
import { typed } from './typedRoutes.js';

export class RequestDelays {
  private readonly delays = new Map<string, number>();

  private key(method: string, path: string): string {
    return `${method.toUpperCase()} ${path}`;
  }

  set(method: string, path: string, ms: number): void {
    if (ms === 0) this.delays.delete(this.key(method, path));
    else this.delays.set(this.key(method, path), ms);
  }

  clear(): void {
    this.delays.clear();
  }

  /** Waits as long as a test asked for this request, if at all. */
  async hold(method: string, url: string): Promise<void> {
    const path = url.split('?')[0] ?? url;
    const ms = this.delays.get(this.key(method, path));
    if (ms) await sleep(ms);
  }
}

export function registerTestControls(untyped: FastifyInstance, delays: RequestDelays): void {
  const app = typed(untyped);
  app.post(
    '/__test/delay',
    {
      schema: {
        body: {
          type: 'object',
          required: ['method', 'path', 'ms'],
          additionalProperties: false,
          properties: {
            method: { type: 'string', enum: ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'get', 'post', 'put', 'patch', 'delete'] },
            path: { type: 'string', pattern: '^/', maxLength: 2000 },
            ms: { type: 'integer', minimum: 0, maximum: 600000 },
          },
        },
      },
    },
    async (request, reply) => {
      const { method, path, ms } = request.body;
      delays.set(method, path, ms);
      return reply.code(204).send();
    },
  );
  app.post('/__test/reset', async (_request, reply) => {
    delays.clear();
    return reply.code(204).send();
  });
}
