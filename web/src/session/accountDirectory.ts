/**
 * The account directory (`moxlin.accounts`): which account each slot holds, shared by every tab
 * of the browser profile. Entries that are not well formed are dropped on read, so a damaged
 * value never reaches the menus.
 */
import { isSlot } from './slots';
import { readStored, writeStored } from './storageAccess';

export const DIRECTORY_KEY = 'moxlin.accounts';

export interface DirectoryEntry {
  slot: number;
  /** The identity provider's uid. */
  uid: string;
  /** The service's user id. */
  userId: string;
  name: string;
  email: string;
  avatar: string | null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function entryFrom(value: unknown): DirectoryEntry | null {
  if (!value || typeof value !== 'object') return null;
  const raw = value as Record<string, unknown>;
  if (!isSlot(raw.slot) || typeof raw.uid !== 'string' || raw.uid === '') return null;
  return {
    slot: raw.slot,
    uid: raw.uid,
    userId: text(raw.userId),
    name: text(raw.name),
    email: text(raw.email),
    avatar: typeof raw.avatar === 'string' ? raw.avatar : null,
  };
}

/** The directory in a stored text: valid entries only, one per slot (the last wins), by slot. */
export function parseDirectory(stored: string | null): DirectoryEntry[] {
  if (!stored) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const bySlot = new Map<number, DirectoryEntry>();
  for (const item of parsed) {
    const entry = entryFrom(item);
    if (entry) bySlot.set(entry.slot, entry);
  }
  return [...bySlot.values()].sort((a, b) => a.slot - b.slot);
}

export const readDirectory = (): DirectoryEntry[] => parseDirectory(readStored('local', DIRECTORY_KEY));

function writeDirectory(entries: DirectoryEntry[]): void {
  writeStored('local', DIRECTORY_KEY, JSON.stringify([...entries].sort((a, b) => a.slot - b.slot)));
}

export function saveDirectoryEntry(entry: DirectoryEntry): void {
  writeDirectory([...readDirectory().filter((e) => e.slot !== entry.slot), entry]);
}

export function removeDirectoryEntry(slot: number): void {
  const entries = readDirectory();
  if (entries.some((e) => e.slot === slot)) writeDirectory(entries.filter((e) => e.slot !== slot));
}

export const directoryEntry = (slot: number): DirectoryEntry | null => readDirectory().find((e) => e.slot === slot) ?? null;
