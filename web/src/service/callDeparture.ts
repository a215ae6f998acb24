/**
 * Telling the service that this window's device left a meeting's call, so it stops counting the
 * device as present. Best effort: the call is over for the user whatever the answer.
 */
import { servicePost } from './client';
import { segment } from './ids';

export async function tellCallLeft(meetingId: string, deviceId: string | null): Promise<void> {
  const base = `/meetings/${segment(meetingId)}`;
  try {
    if (deviceId) await servicePost(`${base}/disconnect`, { device_id: deviceId });
    else await servicePost(`${base}/leave`);
  } catch {
    // Ignored: the user has left the call whatever the service answers.
  }
}
