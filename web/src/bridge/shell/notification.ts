/** Desktop notifications shown by the host. */
import { invoke, listen } from './core';

export interface ShellNotification {
  title: string;
  body: string;
  /** Whole number chosen by the application to recognise the notification later. */
  id?: number;
  /** Any JSON the application wants back when the notification is clicked. */
  extra?: Record<string, unknown>;
  /** Name of a system sound. */
  sound?: string;
}

export function isPermissionGranted(): Promise<boolean> {
  return invoke<boolean>('plugin:notification|is_permission_granted');
}

export function requestPermission(): Promise<NotificationPermission> {
  return invoke<NotificationPermission>('plugin:notification|request_permission');
}

export function sendNotification(notification: ShellNotification): Promise<void> {
  return invoke('plugin:notification|notify', { ...notification });
}

/** Called with the notification the user clicked. */
export function onAction(handler: (notification: ShellNotification) => void): Promise<() => void> {
  return listen<ShellNotification>('notification://action', (event) => handler(event.payload));
}
