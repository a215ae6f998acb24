// Reads the Content-Range header of a resumable upload request. Two forms exist: a piece
// ("bytes FIRST-LAST/TOTAL") and a status query ("bytes */TOTAL", empty body). A single "+"
// before a number is tolerated because the desktop relay lets it through unchanged.

export type ContentRange =
  | { kind: 'piece'; first: number; last: number; total: number }
  | { kind: 'status'; total: number };

export type RangeResult = { ok: true; range: ContentRange } | { ok: false; message: string };

const PIECE = /^bytes \+?(\d+)-\+?(\d+)\/\+?(\d+)$/;
const STATUS = /^bytes \*\/\+?(\d+)$/;
const FORMS = 'The Content-Range header must read "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL".';

function toNumber(digits: string): number | null {
  // Anything beyond 2^53 - 1 cannot be a real position and would lose precision.
  if (digits.length > 16) return null;
  const value = Number(digits);
  return Number.isSafeInteger(value) ? value : null;
}

export function parseContentRange(header: string | string[] | undefined): RangeResult {
  if (header === undefined) return { ok: false, message: 'The Content-Range header is missing.' };
  if (Array.isArray(header)) return { ok: false, message: 'Send one Content-Range header, not several.' };

  const status = STATUS.exec(header);
  if (status) {
    const total = toNumber(status[1]!);
    if (total === null) return { ok: false, message: FORMS };
    return { ok: true, range: { kind: 'status', total } };
  }

  const piece = PIECE.exec(header);
  if (!piece) return { ok: false, message: FORMS };
  const [first, last, total] = [toNumber(piece[1]!), toNumber(piece[2]!), toNumber(piece[3]!)];
  if (first === null || last === null || total === null) return { ok: false, message: FORMS };
  if (first > last) return { ok: false, message: 'The Content-Range ends before it starts.' };
  if (last >= total) return { ok: false, message: 'The Content-Range ends beyond the size of the file.' };
  return { ok: true, range: { kind: 'piece', first, last, total } };
}

/** The Range answer header for a session holding `received` bytes; none when it holds nothing. */
export function rangeAnswer(received: number): string | null {
  return received > 0 ? `bytes=0-${received - 1}` : null;
}
