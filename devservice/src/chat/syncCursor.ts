/**
 * The sync cursor handed to clients: opaque to them, it names the conversation and the revision
 * up to which they hold its changes. A cursor of another conversation, or one from ahead of the
 * conversation (a database that was reset), is refused so the client starts over.
 */
export interface SyncPoint {
  conversationId: string;
  revision: number;
}

const VERSION = 1;

export function encodeCursor(point: SyncPoint): string {
  return Buffer.from(JSON.stringify({ v: VERSION, c: point.conversationId, r: point.revision })).toString('base64url');
}

export function decodeCursor(text: string): SyncPoint | null {
  if (!/^[A-Za-z0-9_-]{1,400}$/.test(text)) return null;
  try {
    const value = JSON.parse(Buffer.from(text, 'base64url').toString('utf8')) as Record<string, unknown>;
    if (!value || typeof value !== 'object' || value.v !== VERSION) return null;
    if (typeof value.c !== 'string' || !Number.isSafeInteger(value.r) || (value.r as number) < 0) return null;
    return { conversationId: value.c, revision: value.r as number };
  } catch {
    return null;
  }
}
