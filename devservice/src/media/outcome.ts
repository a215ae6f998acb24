/**
 * What the media room's checks return: a value, or the HTTP status and sentence a LiveKit client
 * or API caller gets back. Only expected refusals travel this way; bugs still throw.
 */
export type Outcome<T> = { ok: true; value: T } | { ok: false; status: number; message: string };

export const accept = <T>(value: T): Outcome<T> => ({ ok: true, value });

export const refuse = <T = never>(status: number, message: string): Outcome<T> => ({ ok: false, status, message });
