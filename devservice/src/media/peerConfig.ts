/**
 * The room's side of every WebRTC connection: Opus and VP8 only (the room forwards RTP without
 * decoding, so both ends must speak the publisher's codec), the header extensions it reads (mid,
 * rid for simulcast, audio level for active speakers), and IPv4 host candidates including
 * loopback. No transport-wide congestion feedback: werift answers it per receiver, so a publisher
 * of audio and video reads half its packets as lost and its bandwidth estimate collapses (seen
 * down to 5 kbit/s, camera stopped). Publishers go by receiver reports instead.
 */
import {
  RTCPeerConnection, useAudioLevelIndication, useNACK, useOPUS, usePLI, useRepairedRtpStreamId, useSdesMid, useSdesRTPStreamId, useVP8,
} from 'werift';

export function newPeerConnection(): RTCPeerConnection {
  return new RTCPeerConnection({
    codecs: {
      audio: [useOPUS()],
      video: [useVP8({ rtcpFeedback: [useNACK(), usePLI()] })],
    },
    headerExtensions: {
      audio: [useSdesMid(), useAudioLevelIndication()],
      video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId()],
    },
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceUseIpv6: false,
  });
}
