/** Ids the client passes on or records: only UUIDs, always lower case. */
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function uuidOrNull(value: unknown): string | null {
  return typeof value === 'string' && UUID.test(value) ? value.toLowerCase() : null;
}

/** One path segment or query value from outside (ids, names, references), URI-encoded. */
export const segment = (value: string | number): string => encodeURIComponent(String(value));
