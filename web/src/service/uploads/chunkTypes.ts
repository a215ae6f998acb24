/** One request to an upload session: a chunk of the file, or an empty status probe. */
export interface ChunkRequest {
  /** The upload session's address. */
  url: string;
  body: Blob;
  // `bytes <first>-<last>/<size>`, or `bytes */<size>` for a probe.
  range: string;
  signal: AbortSignal;
  /** Bytes of this body sent so far. */
  onProgress(sent: number): void;
}

/** The storage's answer: its status and, for 308, its `Range` header. */
export interface ChunkAnswer {
  status: number;
  range: string | null;
}

/**
 * Sends one chunk. Rejects with an AbortError when the signal fires; any other rejection is a
 * network failure (no answer).
 */
export type ChunkSender = (request: ChunkRequest) => Promise<ChunkAnswer>;

export class NetworkFailure extends Error {
  constructor(detail = 'The upload request got no answer.') {
    super(detail);
    this.name = 'NetworkFailure';
  }
}
