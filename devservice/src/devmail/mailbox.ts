/**
 * The dev mailbox: every mail the Auth emulator would have sent (sign-in links and its other
 * out-of-band codes), kept in the order they first appeared. The emulator keeps no time and drops
 * a code once it is used, so the mailbox notes when it first saw each one and keeps used ones,
 * marked as used, the way a real inbox keeps a mail after its link was followed.
 *
 * Links the service made to answer rather than mail (the desktop hand-off, a provider joining an
 * account) sit in the emulator's same list; the identity client reports them here so they are
 * left out.
 */
import type { OutOfBandCode } from '../auth/identityToolkit.js';
import type { Result } from '../http/failure.js';

export interface Mail {
  recipient: string;
  /** Where an email change would go; null for every other kind. */
  new_email: string | null;
  /** A few words for people: "Sign-in link", "Password reset", ... */
  kind: string;
  /** The emulator's name of the kind (EMAIL_SIGNIN, ...). */
  request_type: string;
  /** When this devservice first saw it in the emulator's list (ISO 8601). */
  seen_at: string;
  link: string;
  /** The emulator no longer holds it: it was used (or the emulator was restarted). */
  used: boolean;
}

const KIND_NAMES: Record<string, string> = {
  EMAIL_SIGNIN: 'Sign-in link',
  PASSWORD_RESET: 'Password reset',
  VERIFY_EMAIL: 'Email verification',
  VERIFY_AND_CHANGE_EMAIL: 'Email change',
  RECOVER_EMAIL: 'Email recovery',
};

export const kindName = (requestType: string): string => KIND_NAMES[requestType] ?? requestType;

/** How many mails are kept; the oldest go first. */
export const MAILBOX_LIMIT = 500;

export type CodeSource = () => Promise<Result<OutOfBandCode[]>>;

export class DevMailbox {
  /** By code, in the order first seen (a Map keeps insertion order); `announced` for watch(). */
  private readonly entries = new Map<string, { mail: Mail; announced: boolean }>();
  /** Links answered instead of mailed, the latest MAILBOX_LIMIT of them. */
  private readonly handedOut = new Set<string>();
  /** Mails the service sends itself (meeting invitations), never in the emulator's list. */
  private readonly delivered: { mail: Mail; announced: boolean }[] = [];
  private timer: NodeJS.Timeout | null = null;

  constructor(
    private readonly source: CodeSource,
    private readonly now: () => Date = () => new Date(),
  ) {}

  /** Leaves a link the service answered (never mailed) out of the mailbox. */
  linkHandedOut(link: string): void {
    this.handedOut.add(link);
    keepLatest(this.handedOut, MAILBOX_LIMIT);
    for (const [code, entry] of this.entries) if (entry.mail.link === link) this.entries.delete(code);
  }

  /** Keeps a mail the service itself sends, so a developer can follow its link. */
  deliver(mail: { recipient: string; kind: string; request_type: string; link: string }): void {
    this.delivered.push({ mail: { ...mail, new_email: null, seen_at: this.now().toISOString(), used: false }, announced: false });
    if (this.delivered.length > MAILBOX_LIMIT) this.delivered.shift();
  }

  /** Reads the emulator's list; answers every mail, newest first. */
  async refresh(): Promise<Result<Mail[]>> {
    const listed = await this.source();
    if (!listed.ok) return listed;
    const current = new Set(listed.value.map((code) => code.oobCode));
    const seenAt = this.now().toISOString();
    for (const code of listed.value) {
      if (this.handedOut.has(code.oobLink) || this.entries.has(code.oobCode)) continue;
      const mail: Mail = {
        recipient: code.email,
        new_email: code.newEmail ?? null,
        kind: kindName(code.requestType),
        request_type: code.requestType,
        seen_at: seenAt,
        link: code.oobLink,
        used: false,
      };
      this.entries.set(code.oobCode, { mail, announced: false });
    }
    for (const [code, entry] of this.entries) if (!current.has(code)) entry.mail.used = true;
    keepLatest(this.entries, MAILBOX_LIMIT);
    return { ok: true, value: this.list() };
  }

  /** The mails read so far, newest first, without asking the emulator again. */
  list(): Mail[] {
    return this.all().reverse().map((entry) => ({ ...entry.mail }));
  }

  /** Every entry, oldest first (a stable sort keeps each list's own order within a moment). */
  private all(): { mail: Mail; announced: boolean }[] {
    return [...this.entries.values(), ...this.delivered].sort((a, b) => a.mail.seen_at.localeCompare(b.mail.seen_at));
  }

  /**
   * Reads the list every `intervalMs` and hands each new mail to `announce`. Mails already there
   * at the first read are kept quietly: they were sent before this service started.
   */
  watch(announce: (mail: Mail) => void, intervalMs = 1000): void {
    if (this.timer) return;
    let first = true;
    let running = false;
    const tick = async () => {
      if (running) return;
      running = true;
      try {
        const read = await this.refresh();
        if (!read.ok) return;
        // A page may have read the list since the last turn: the flag, not this read, says
        // what is new, so each mail is told exactly once.
        for (const entry of this.all()) {
          if (entry.announced) continue;
          entry.announced = true;
          if (!first) announce({ ...entry.mail });
        }
        first = false;
      } finally {
        running = false;
      }
    };
    void tick();
    this.timer = setInterval(() => void tick(), intervalMs);
    this.timer.unref();
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }
}

/** Drops the oldest members of an insertion-ordered collection beyond `limit`. */
function keepLatest(items: Set<string> | Map<string, unknown>, limit: number): void {
  for (const key of items.keys()) {
    if (items.size <= limit) return;
    items.delete(key);
  }
}
