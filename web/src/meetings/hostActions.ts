/** A host turns off another participant's microphone: the service mutes it, the room is told whose. */
import type { CallEngine } from '../calls/engine/types';
import { isServiceError } from '../service/serviceError';
import { muteParticipant } from '../service/meetingCalls';

/** Resolves null when done, or the sentence to show. */
export async function turnOffMicrophone(
  engine: Pick<CallEngine, 'send'>,
  meetingId: string,
  person: { identity: string; name: string },
  mute: typeof muteParticipant = muteParticipant,
): Promise<string | null> {
  try {
    await mute(meetingId, person.identity);
  } catch (error) {
    if (isServiceError(error) && error.message) return error.message;
    return `${person.name ? `${person.name}'s` : 'Their'} microphone could not be turned off.`;
  }
  await engine.send({ k: 'muted', to: person.identity });
  return null;
}
