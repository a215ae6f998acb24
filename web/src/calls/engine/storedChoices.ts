/**
 * The call choices kept in local storage per user ("guest" when signed out): the camera state
 * last chosen in a call and the devices picked. Storage that throws (disabled) reads as nothing
 * stored and loses writes silently: the defaults apply.
 */
import type { DeviceChoice, DeviceKind } from './types';

export const DEVICE_KINDS: readonly DeviceKind[] = ['audioinput', 'videoinput', 'audiooutput'];

export interface ChoiceStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

const cameraKey = (user: string) => `moxlin.call.camera.${user}`;
const devicesKey = (user: string) => `${cameraKey(user)}.devices`;

function read(store: ChoiceStore | null, key: string): string | null {
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(store: ChoiceStore | null, key: string, value: string): void {
  try {
    store?.setItem(key, value);
  } catch {
    // Storage disabled: the choice lasts only for this call.
  }
}

/** The camera state last chosen in a call, or null when none is stored. */
export function storedCamera(store: ChoiceStore | null, user: string): boolean | null {
  const value = read(store, cameraKey(user));
  return value === null ? null : value === '1';
}

export function storeCamera(store: ChoiceStore | null, user: string, on: boolean): void {
  write(store, cameraKey(user), on ? '1' : '0');
}

/** The stored device ids, only the text values of the three kinds. */
export function storedDevices(store: ChoiceStore | null, user: string): DeviceChoice {
  const text = read(store, devicesKey(user));
  if (text === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  const choice: DeviceChoice = {};
  if (typeof value !== 'object' || value === null) return choice;
  for (const kind of DEVICE_KINDS) {
    const id = (value as Record<string, unknown>)[kind];
    if (typeof id === 'string') choice[kind] = id;
  }
  return choice;
}

export function storeDevice(store: ChoiceStore | null, user: string, kind: DeviceKind, deviceId: string): void {
  write(store, devicesKey(user), JSON.stringify({ ...storedDevices(store, user), [kind]: deviceId }));
}

/** The noise filter is on unless switched off with "0". */
export function storedQuiet(store: ChoiceStore | null): boolean {
  return read(store, 'moxlin.reduceNoise') !== '0';
}

/**
 * The devices a join asks for: stored ids of devices that exist now, then the ids passed in.
 * A stored id whose device is gone is dropped, so the SDK's default device is used.
 */
export function chooseDevices(stored: DeviceChoice, present: readonly { kind: string; deviceId: string }[], passed: DeviceChoice = {}): DeviceChoice {
  const choice: DeviceChoice = {};
  for (const kind of DEVICE_KINDS) {
    const id = stored[kind];
    if (id !== undefined && present.some((d) => d.kind === kind && d.deviceId === id)) choice[kind] = id;
    const override = passed[kind];
    if (override) choice[kind] = override;
  }
  return choice;
}
