/**
 * Connection quality as the room can see it: the share of a publisher's RTP packets that never
 * arrived (from sequence-number gaps), whether its published media stopped arriving, and whether
 * its connections are up. Scores follow LiveKit's scale (1 to 5) with its four levels.
 */
import { ConnectionQuality } from '@livekit/protocol';

/** Counts expected and received packets of one RTP stream between two readings. */
export class LossMeter {
  private highest: number | undefined;
  private expected = 0;
  private received = 0;

  packet(sequenceNumber: number): void {
    if (this.highest === undefined) {
      this.highest = sequenceNumber;
      this.expected = 1;
    } else {
      // Forward distance modulo 2^16; a late (reordered) packet counts as received, not expected.
      const ahead = (sequenceNumber - this.highest + 0x10000) % 0x10000;
      if (ahead > 0 && ahead < 0x8000) {
        this.expected += ahead;
        this.highest = sequenceNumber;
      }
    }
    this.received += 1;
  }

  /** What arrived since the last reading. */
  take(): { expected: number; received: number } {
    const reading = { expected: this.expected, received: Math.min(this.received, this.expected) };
    this.expected = 0;
    this.received = 0;
    return reading;
  }
}

export interface QualityInput {
  /** Its connections are up and its signal link is there. */
  connected: boolean;
  /** It publishes unmuted media that has stopped arriving. */
  mediaStopped: boolean;
  expected: number;
  received: number;
}

export function judgeQuality(input: QualityInput): { quality: ConnectionQuality; score: number } {
  if (!input.connected || input.mediaStopped) return { quality: ConnectionQuality.LOST, score: 0 };
  const loss = input.expected > 0 ? 1 - input.received / input.expected : 0;
  if (loss <= 0.02) return { quality: ConnectionQuality.EXCELLENT, score: 5 };
  if (loss <= 0.1) return { quality: ConnectionQuality.GOOD, score: 3.5 };
  return { quality: ConnectionQuality.POOR, score: 2 };
}
