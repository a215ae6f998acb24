/**
 * The room's side of every WebRTC connection: Opus and VP8 only (the room forwards RTP without
 * decoding, so both ends must speak the publisher's codec), the header extensions it reads (mid,
 * rid for simulcast, audio level for active speakers), transport-wide congestion feedback (without
 * it a publisher's bandwidth estimate never grows past its first guess, and its larger simulcast
 * layers never start), and IPv4 host candidates including loopback.
 */
import {
  RTCPeerConnection, useAudioLevelIndication, useNACK, useOPUS, usePLI, useRepairedRtpStreamId, useSdesMid, useSdesRTPStreamId,
  useTransportWideCC, useTWCC, useVP8,
} from 'werift';

export function newPeerConnection(): RTCPeerConnection {
  return new RTCPeerConnection({
    codecs: {
      audio: [useOPUS({ rtcpFeedback: [useTWCC()] })],
      video: [useVP8({ rtcpFeedback: [useNACK(), usePLI(), useTWCC()] })],
    },
    headerExtensions: {
      audio: [useSdesMid(), useAudioLevelIndication(), useTransportWideCC()],
      video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId(), useTransportWideCC()],
    },
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceUseIpv6: false,
  });
}
