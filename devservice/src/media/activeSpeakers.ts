/**
 * Active speakers from the audio-level header extension (RFC 6464: 0 is the loudest, 127 silence,
 * in -dBov). A participant speaks while enough of its recent packets are louder than the active
 * level, and stays a speaker for a short hold so that pauses between words do not flicker. The
 * room is told only what changed, as LiveKit's `speakersChanged` deltas.
 */
export interface SpeakerChange {
  sid: string;
  /** 0..1, louder is higher. */
  level: number;
  active: boolean;
}

export interface SpeakerOptions {
  /** -dBov; packets at or below this count as voice. */
  activeLevel: number;
  /** Share of the window's packets that must be voice. */
  minShare: number;
  windowMs: number;
  holdMs: number;
}

/**
 * A tenth of a second of loud sound within the last second makes a speaker: quick enough for
 * speech, and it also catches the short beeps of Chromium's fake microphone that tests use.
 */
export const DEFAULT_SPEAKER_OPTIONS: SpeakerOptions = { activeLevel: 40, minShare: 0.1, windowMs: 1000, holdMs: 800 };

interface Heard {
  samples: { at: number; level: number }[];
  active: boolean;
  lastVoiceAt: number;
}

const loudness = (dBov: number) => Math.pow(10, -dBov / 20);

export class ActiveSpeakers {
  private readonly heard = new Map<string, Heard>();

  constructor(private readonly options: SpeakerOptions = DEFAULT_SPEAKER_OPTIONS) {}

  /** One packet's level from a participant's microphone. */
  hear(sid: string, level: number, at: number): void {
    let entry = this.heard.get(sid);
    if (!entry) this.heard.set(sid, (entry = { samples: [], active: false, lastVoiceAt: -Infinity }));
    entry.samples.push({ at, level: Math.max(0, Math.min(127, level)) });
  }

  forget(sid: string): SpeakerChange[] {
    const entry = this.heard.get(sid);
    this.heard.delete(sid);
    return entry?.active ? [{ sid, level: 0, active: false }] : [];
  }

  /** Re-evaluates everyone at `now`; returns the participants whose speaking state changed. */
  update(now: number): SpeakerChange[] {
    const { activeLevel, minShare, windowMs, holdMs } = this.options;
    const changes: SpeakerChange[] = [];
    for (const [sid, entry] of this.heard) {
      entry.samples = entry.samples.filter((s) => now - s.at <= windowMs);
      const voiced = entry.samples.filter((s) => s.level <= activeLevel);
      const speakingNow = entry.samples.length > 0 && voiced.length / entry.samples.length >= minShare;
      if (speakingNow) entry.lastVoiceAt = now;
      const active = speakingNow || now - entry.lastVoiceAt < holdMs;
      if (active === entry.active) continue;
      entry.active = active;
      const mean = voiced.length ? voiced.reduce((sum, s) => sum + loudness(s.level), 0) / voiced.length : 0;
      changes.push({ sid, level: active ? Math.max(mean, 0.01) : 0, active });
    }
    return changes;
  }
}

/** The level byte of the extension: the low 7 bits (the top bit is the voice-activity flag). */
export function audioLevelOf(payload: Uint8Array | undefined): number | undefined {
  return payload && payload.length > 0 ? payload[0]! & 0x7f : undefined;
}
