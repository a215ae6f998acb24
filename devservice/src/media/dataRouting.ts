/**
 * Who receives a data packet, and how the room stamps its sender. A packet names its receivers
 * by identity (on the packet or, in older clients, on its user payload) or by participant sid;
 * naming none means everyone else in the room. The sender never gets its own packet back, and
 * the sender fields are always the room's, never what the client wrote.
 */
import { DataPacket } from '@livekit/protocol';

export interface Member {
  sid: string;
  identity: string;
}

export function dataRecipients<M extends Member>(packet: DataPacket, sender: Member | null, members: Iterable<M>): M[] {
  const identities = new Set(packet.destinationIdentities);
  const sids = new Set<string>();
  if (packet.value.case === 'user') {
    for (const identity of packet.value.value.destinationIdentities) identities.add(identity);
    for (const sid of packet.value.value.destinationSids) sids.add(sid);
  }
  const everyone = identities.size === 0 && sids.size === 0;
  return [...members].filter((m) => m.sid !== sender?.sid && (everyone || identities.has(m.identity) || sids.has(m.sid)));
}

/** Marks the packet as the sender's (or the room's, when `sender` is null). */
export function stampSender(packet: DataPacket, sender: Member | null): DataPacket {
  packet.participantIdentity = sender?.identity ?? '';
  packet.participantSid = sender?.sid ?? '';
  if (packet.value.case === 'user') {
    packet.value.value.participantIdentity = sender?.identity ?? '';
    packet.value.value.participantSid = sender?.sid ?? '';
  }
  return packet;
}
