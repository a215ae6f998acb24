/**
 * Every host command the application calls, with its arguments exactly as the host reads them.
 * Each rejects with the host's sentence (a string) unless noted; in a browser each rejects
 * because there is no host.
 */
import { invoke, type Channel } from './shell/core';

export type SignInProvider = 'google' | 'apple' | 'microsoft' | 'github';

export interface BrowserSignInResult {
  uid: string;
  email: string;
  link: string;
}

/** The identity provider's own code for a sign-in the user closed, which sign-in pages ignore. */
export const POPUP_CLOSED_BY_USER = 'auth/popup-closed-by-user';

export class SignInCancelledError extends Error {
  readonly code = POPUP_CLOSED_BY_USER;
  constructor() {
    super('Sign-in cancelled');
  }
}

export async function browserSignIn(provider: SignInProvider): Promise<BrowserSignInResult> {
  try {
    return await invoke<BrowserSignInResult>('browser_sign_in', { provider });
  } catch (error) {
    if (error === 'Sign-in cancelled') throw new SignInCancelledError();
    throw error;
  }
}

export const cancelBrowserSignIn = (): Promise<void> => invoke('cancel_browser_sign_in', {});

export const openExternal = (url: string): Promise<void> => invoke('open_external', { url });

export interface UploadChunkResult {
  status: number;
  range: string | null;
}

export const uploadChunk = (bytes: ArrayBuffer | ArrayBufferView, uploadUrl: string, range: string): Promise<UploadChunkResult> =>
  invoke('upload_chunk', bytes, { headers: { 'x-moxlin-upload-url': uploadUrl, 'x-moxlin-upload-range': range } });

export const storeManagedUpdates = (): Promise<boolean> => invoke('store_managed_updates', {});

export const STORE_NOTIFICATION_BODY_LIMIT = 240;

export interface StoreNotification {
  title: string;
  body: string;
  path: string | null;
  sound: boolean;
}

export const storeNotification = ({ title, body, path, sound }: StoreNotification): Promise<void> =>
  invoke('store_notification', { title, body: Array.from(body).slice(0, STORE_NOTIFICATION_BODY_LIMIT).join(''), path, sound });

export const macNotificationPermission = (request: boolean): Promise<boolean> => invoke('mac_notification_permission', { request });

export const screenPermissionStatus = (): Promise<boolean> => invoke('screen_permission_status', {});

export const requestScreenPermission = (): Promise<boolean> => invoke('request_screen_permission', {});

export type PrivacySettingsKind = 'microphone' | 'camera' | 'screen' | 'notifications';

export const openPrivacySettings = (kind: PrivacySettingsKind): Promise<void> => invoke('open_privacy_settings', { kind });

export type UpdatePhase = 'install' | 'restart';

export const reportUpdateFailure = (phase: UpdatePhase, detail: string): Promise<void> =>
  invoke('report_update_failure', { phase, detail });

/** PNG bytes; rejects with "No clipboard image" when the clipboard holds none. */
export const clipboardImage = (): Promise<ArrayBuffer> => invoke('clipboard_image', {});

/** JPEG bytes of the window. */
export const captureFeedbackScreenshot = (): Promise<unknown> => invoke('capture_feedback_screenshot', {});

export interface CaptureSource {
  id: string;
  name: string;
  kind: 'screen' | 'window';
  audio_available: boolean;
}

export const captureSources = (): Promise<CaptureSource[]> => invoke('capture_sources', {});

export interface StartCapture {
  kind: 'screen' | 'window';
  sourceId: string;
  frames: Channel<unknown>;
  audio: Channel<unknown>;
  shareAudio: boolean;
}

export const startCapture = ({ kind, sourceId, frames, audio, shareAudio }: StartCapture): Promise<string> =>
  invoke('start_capture', { kind, sourceId, frames, audio, shareAudio });

export const acknowledgeCapture = (id: string): Promise<void> => invoke('acknowledge_capture', { id });

export const acknowledgeCaptureAudio = (id: string): Promise<void> => invoke('acknowledge_capture_audio', { id });

export const stopCapture = (id: string): Promise<void> => invoke('stop_capture', { id });

export interface OpenCallWindow {
  project: string;
  meeting: string;
  account: string;
  mic: boolean;
  cam: boolean;
  /** True for shrink and the automatic hand-off, false for pop out. */
  compact: boolean;
}

export const openCallWindow = ({ project, meeting, account, mic, cam, compact }: OpenCallWindow): Promise<void> =>
  invoke('open_call_window', { project, meeting, account, mic, cam, compact });

export const CALL_RESIZE_FAILED = 'The call window could not be resized.';

/** Rejects with one sentence of its own whatever the host said. */
export async function setCallCompact(compact: boolean): Promise<void> {
  try {
    await invoke('set_call_compact', { compact });
  } catch {
    throw CALL_RESIZE_FAILED;
  }
}

export type CheckoutKind = 'billing' | 'credits';

export interface OpenCheckout {
  id: string;
  project: string;
  kind: CheckoutKind;
  url: string;
}

export const openCheckout = ({ id, project, kind, url }: OpenCheckout): Promise<void> => invoke('open_checkout', { id, project, kind, url });
