/**
 * The room's side of every WebRTC connection: Opus and VP8 only (the room forwards RTP without
 * decoding, so both ends must speak the publisher's codec), the header extensions it reads (mid,
 * rid for simulcast, audio level for active speakers), IPv4 host candidates including loopback.
 */
import {
  RTCPeerConnection, useAudioLevelIndication, useOPUS, useRepairedRtpStreamId, useSdesMid, useSdesRTPStreamId, useVP8,
} from 'werift';

export function newPeerConnection(): RTCPeerConnection {
  return new RTCPeerConnection({
    codecs: { audio: [useOPUS()], video: [useVP8()] },
    headerExtensions: {
      audio: [useSdesMid(), useAudioLevelIndication()],
      video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId()],
    },
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceUseIpv6: false,
  });
}
