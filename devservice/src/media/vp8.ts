/**
 * VP8 over RTP (RFC 7741): whether a packet begins a key frame. The room switches a subscriber
 * between simulcast layers only there, so the decoder never sees a delta frame without its base.
 */
export function startsVp8KeyFrame(payload: Uint8Array): boolean {
  if (payload.length < 1) return false;
  const first = payload[0]!;
  const startOfPartition = (first & 0x10) !== 0;
  const partitionIndex = first & 0x07;
  if (!startOfPartition || partitionIndex !== 0) return false;
  let offset = 1;
  if (first & 0x80) {
    if (payload.length <= offset) return false;
    const extension = payload[offset++]!;
    if (extension & 0x80) offset += (payload[offset] ?? 0) & 0x80 ? 2 : 1; // picture id, 7 or 15 bits
    if (extension & 0x40) offset += 1; // TL0PICIDX
    if (extension & 0x30) offset += 1; // TID / KEYIDX
  }
  // The VP8 frame header's lowest bit is 0 for a key frame.
  return offset < payload.length && (payload[offset]! & 0x01) === 0;
}
