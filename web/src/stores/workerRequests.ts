/**
 * The worker's side of a store worker's request: the request number read from whatever arrived,
 * and the handler's answer (null when it has none or fails) under the protocol's field name, so a
 * malformed or failing request still gets a reply the page can match and never throws.
 */
export async function answerRequest<K extends string>(
  request: unknown,
  field: K,
  run: (request: Record<string, unknown>) => Promise<unknown>,
): Promise<{ id: number } & Record<K, unknown>> {
  const record = request !== null && typeof request === 'object' ? (request as Record<string, unknown>) : {};
  const id = typeof record.id === 'number' ? record.id : -1;
  let answer: unknown = null;
  try {
    answer = (await run(record)) ?? null;
  } catch {
    answer = null;
  }
  return { id, [field]: answer } as { id: number } & Record<K, unknown>;
}
