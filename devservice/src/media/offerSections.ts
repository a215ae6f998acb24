/**
 * What the room reads from a client's offer, per m-section: which client track (the `cid` of its
 * AddTrackRequest, carried as the msid's track id) it carries, whether it still sends, its
 * simulcast layers, and the header-extension id of the audio level, all keyed by mid.
 */
export const AUDIO_LEVEL_URI = 'urn:ietf:params:rtp-hdrext:ssrc-audio-level';

export interface OfferSection {
  mid: string;
  kind: 'audio' | 'video' | 'application' | string;
  /** The msid track id: the client's track id (cid); empty when the section carries no track. */
  cid: string;
  /** The client sends media on this section (sendonly or sendrecv, not rejected). */
  sending: boolean;
  /** Simulcast rids in the order offered; empty without simulcast. */
  rids: string[];
  audioLevelExtId?: number;
}

function direction(section: string): string {
  return /^a=(sendrecv|sendonly|recvonly|inactive)\s*$/m.exec(section)?.[1] ?? 'sendrecv';
}

export function parseOfferSections(sdp: string): OfferSection[] {
  const parts = sdp.split(/\r?\n(?=m=)/).filter((part) => part.startsWith('m='));
  return parts.flatMap((section) => {
    const mid = /^a=mid:(\S+)/m.exec(section)?.[1];
    if (!mid) return [];
    const [kind = '', port = '0'] = section.slice(2).split(/\s+/);
    const dir = direction(section);
    const simulcast = /^a=simulcast:send (\S+)/m.exec(section)?.[1];
    const rids = simulcast ? simulcast.split(/[;,]/).map((rid) => rid.replace(/^~/, '')).filter(Boolean) : [];
    const ext = new RegExp(`^a=extmap:(\\d+)(?:/\\S+)? ${AUDIO_LEVEL_URI.replace(/[.:-]/g, '\\$&')}\\s*$`, 'm').exec(section)?.[1];
    return [{
      mid,
      kind,
      cid: /^a=msid:\S+ (\S+)/m.exec(section)?.[1] ?? '',
      sending: port !== '0' && (dir === 'sendonly' || dir === 'sendrecv'),
      rids,
      audioLevelExtId: ext === undefined ? undefined : Number(ext),
    }];
  });
}
