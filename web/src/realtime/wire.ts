/**
 * The realtime channel's wire format: every message either way is one JSON object with a string
 * `type`. Anything else the service (or something in between) sends is dropped here, so the rest
 * of the client only ever sees well-formed events.
 */

export type RealtimeEvent = { type: string } & Record<string, unknown>;

/** Workspace id to the user ids online there. */
export type OnlineMap = Map<string, Set<string>>;

/** The event of a text frame, or null for anything that is not a JSON object with a string type. */
export function parseFrame(data: unknown): RealtimeEvent | null {
  if (typeof data !== 'string') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return null;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  const event = parsed as Record<string, unknown>;
  return typeof event.type === 'string' && event.type !== '' ? (event as RealtimeEvent) : null;
}

/** The `online` object of `ready`: only string lists of user ids count; the rest is skipped. */
export function onlineMapOf(value: unknown): OnlineMap {
  const map: OnlineMap = new Map();
  if (!value || typeof value !== 'object' || Array.isArray(value)) return map;
  for (const [workspace, users] of Object.entries(value as Record<string, unknown>)) {
    if (!Array.isArray(users)) continue;
    map.set(workspace, new Set(users.filter((u): u is string => typeof u === 'string')));
  }
  return map;
}

/**
 * Applies a `presence` event to the map; true when the map changed. Removing someone who is not
 * there, or an event without the fields it needs, changes nothing.
 */
export function applyPresence(map: OnlineMap, event: RealtimeEvent): boolean {
  const { project_id: workspace, user_id: user, online } = event;
  if (typeof workspace !== 'string' || typeof user !== 'string' || typeof online !== 'boolean') return false;
  const users = map.get(workspace);
  if (online) {
    if (users?.has(user)) return false;
    if (users) users.add(user);
    else map.set(workspace, new Set([user]));
    return true;
  }
  return users?.delete(user) ?? false;
}
