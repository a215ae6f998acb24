/**
 * Answers a change made in one transaction: its failure, or its value once committed, after
 * publishing its realtime deliveries (a rolled-back change announces nothing). A null value is
 * answered as 204.
 */
import type { FastifyReply, FastifyRequest } from 'fastify';
import { inTransaction } from '../chat/transaction.js';
import type { Db } from '../db/database.js';
import { busOf, type Delivery } from '../realtime/bus.js';
import { sendFailure, type Result } from './failure.js';

export interface Committed<T> {
  value: T;
  deliveries: Delivery[];
}

export function commitChange<T, C extends Committed<T>>(
  db: Db,
  request: FastifyRequest,
  reply: FastifyReply,
  change: () => Result<C>,
  options: { status?: number; afterPublish?: (committed: C) => void } = {},
): FastifyReply {
  const result = inTransaction(db, change);
  if (!result.ok) return sendFailure(request, reply, result.failure);
  busOf(db).publish(...result.value.deliveries);
  options.afterPublish?.(result.value);
  return result.value.value === null ? reply.code(204).send() : reply.code(options.status ?? 200).send(result.value.value);
}
