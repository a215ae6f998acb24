/**
 * Routes whose request types come from their schemas: `typed(app)` is the same instance with the
 * JSON-schema type provider, so a handler's `request.body`, `params` and `query` have the types
 * the schema validates, and no handler casts them.
 */
import type { JsonSchemaToTsProvider } from '@fastify/type-provider-json-schema-to-ts';
import type { FastifyInstance } from 'fastify';

export const typed = (app: FastifyInstance) => app.withTypeProvider<JsonSchemaToTsProvider>();

export type TypedApp = ReturnType<typeof typed>;
