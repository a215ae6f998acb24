import { open } from 'node:fs/promises';

// Streams one piece's body into the session's data file, chunk by chunk, so a piece is never
// held in memory as a whole. Bytes the session already holds (an overlapping resend) are
// skipped; the rest lands right after them. The piece is all or nothing: if the body turns
// out shorter or longer than its range announced, or breaks off, the file is cut back.

export type PieceOutcome =
  | { ok: true; received: number }
  | { ok: false; status: 400; message: string };

export interface Piece {
  first: number;
  last: number;
}

export async function writePiece(
  body: AsyncIterable<Uint8Array>,
  file: string,
  piece: Piece,
  received: number,
): Promise<PieceOutcome> {
  const announced = piece.last - piece.first + 1;
  let skip = received - piece.first; // caller guarantees first <= received
  let position = received;
  let count = 0;
  const handle = await open(file, 'r+');
  try {
    for await (const chunk of body) {
      count += chunk.length;
      // Past the announced length nothing more is written; the rest is only counted so the
      // answer can say how much arrived.
      if (count > announced) continue;
      let part = chunk;
      if (skip > 0) {
        const dropped = Math.min(skip, part.length);
        part = part.subarray(dropped);
        skip -= dropped;
      }
      if (part.length > 0) {
        await handle.write(part, 0, part.length, position);
        position += part.length;
      }
    }
    if (count !== announced) {
      await handle.truncate(received);
      return {
        ok: false,
        status: 400,
        message: `The body has ${count} bytes but its Content-Range announces ${announced}.`,
      };
    }
    await handle.sync();
    return { ok: true, received: Math.max(received, piece.last + 1) };
  } catch (error) {
    await handle.truncate(received).catch(() => undefined);
    throw error;
  } finally {
    await handle.close();
  }
}
