/**
 * This page's call device id: a random UUID made the first time a call needs it and kept for the
 * life of the loaded page (never stored), so two windows, or a reload, are two devices.
 */
let deviceId: string | null = null;

export function callDeviceId(): string {
  deviceId ??= crypto.randomUUID();
  return deviceId;
}
