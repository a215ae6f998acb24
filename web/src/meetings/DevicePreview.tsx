/**
 * The lobby's look in the mirror: the camera picture while the camera is chosen on, a level bar
 * that moves with the microphone while it is chosen on, and the devices to use. The preview
 * holds its own capture only while it is shown; the call opens the devices again when it joins.
 */
import { useEffect, useRef, useState } from 'react';
import { Mic, MicOff, Video, VideoOff } from 'lucide-react';
import type { DeviceChoice } from '../calls/engine/types';

export interface PreviewChoices {
  mic: boolean;
  cam: boolean;
  devices: DeviceChoice;
}

interface Props {
  choices: PreviewChoices;
  onChange(next: PreviewChoices): void;
  /** Stop capturing (the page is joining). */
  paused?: boolean;
}

interface DeviceOption {
  id: string;
  label: string;
}

function useDeviceOptions(kind: 'audioinput' | 'videoinput', refreshKey: unknown): DeviceOption[] {
  const [options, setOptions] = useState<DeviceOption[]>([]);
  useEffect(() => {
    let live = true;
    navigator.mediaDevices?.enumerateDevices().then(
      (all) => {
        if (!live) return;
        const ofKind = all.filter((d) => d.kind === kind && d.deviceId !== '');
        setOptions(ofKind.map((d, i) => ({ id: d.deviceId, label: d.label || `${kind === 'audioinput' ? 'Microphone' : 'Camera'} ${i + 1}` })));
      },
      () => live && setOptions([]),
    );
    return () => {
      live = false;
    };
  }, [kind, refreshKey]);
  return options;
}

/** The level of a stream's audio, 0-1, read from an analyser each animation frame. */
function useMicLevel(stream: MediaStream | null): number {
  const [level, setLevel] = useState(0);
  useEffect(() => {
    if (!stream || stream.getAudioTracks().length === 0) {
      setLevel(0);
      return undefined;
    }
    let context: AudioContext;
    try {
      context = new AudioContext();
    } catch {
      return undefined; // No level bar where audio cannot be analysed; the call still works.
    }
    const analyser = context.createAnalyser();
    analyser.fftSize = 512;
    context.createMediaStreamSource(stream).connect(analyser);
    const samples = new Uint8Array(analyser.fftSize);
    let frame = 0;
    const read = () => {
      analyser.getByteTimeDomainData(samples);
      let peak = 0;
      for (const s of samples) peak = Math.max(peak, Math.abs(s - 128));
      setLevel(Math.min(1, peak / 64));
      frame = requestAnimationFrame(read);
    };
    frame = requestAnimationFrame(read);
    return () => {
      cancelAnimationFrame(frame);
      void context.close().catch(() => undefined);
    };
  }, [stream]);
  return level;
}

function usePreviewStream(choices: PreviewChoices, paused: boolean) {
  const [stream, setStream] = useState<MediaStream | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const { mic, cam } = choices;
  const audioId = choices.devices.audioinput;
  const videoId = choices.devices.videoinput;
  useEffect(() => {
    setProblem(null);
    if (paused || (!mic && !cam) || !navigator.mediaDevices?.getUserMedia) {
      setStream(null);
      return undefined;
    }
    let live = true;
    let opened: MediaStream | null = null;
    navigator.mediaDevices
      .getUserMedia({
        audio: mic ? (audioId ? { deviceId: { exact: audioId } } : true) : false,
        video: cam ? (videoId ? { deviceId: { exact: videoId } } : true) : false,
      })
      .then(
        (s) => {
          opened = s;
          if (live) setStream(s);
          else s.getTracks().forEach((t) => t.stop());
        },
        (error: unknown) => {
          if (!live) return;
          const name = error instanceof DOMException ? error.name : '';
          setProblem(name === 'NotFoundError' ? 'No camera or microphone was found.' : 'The camera or microphone could not be opened for a preview.');
        },
      );
    return () => {
      live = false;
      opened?.getTracks().forEach((t) => t.stop());
      setStream(null);
    };
  }, [mic, cam, audioId, videoId, paused]);
  return { stream, problem };
}

export function DevicePreview({ choices, onChange, paused = false }: Props) {
  const { stream, problem } = usePreviewStream(choices, paused);
  const level = useMicLevel(choices.mic ? stream : null);
  const video = useRef<HTMLVideoElement>(null);
  // Device names are only listed once access was granted, so list again when a stream opens.
  const microphones = useDeviceOptions('audioinput', stream);
  const cameras = useDeviceOptions('videoinput', stream);

  useEffect(() => {
    const element = video.current;
    if (!element) return;
    element.srcObject = stream && stream.getVideoTracks().length ? stream : null;
  }, [stream]);

  const pick = (kind: 'audioinput' | 'videoinput', id: string) =>
    onChange({ ...choices, devices: { ...choices.devices, [kind]: id || undefined } });

  return (
    <section className="device-preview" aria-label="Your camera and microphone">
      <div className="device-preview-picture">
        {choices.cam ? (
          <video ref={video} autoPlay muted playsInline aria-label="Camera preview" data-testid="camera-preview" />
        ) : (
          <p className="muted">Your camera is off.</p>
        )}
      </div>
      <div className="device-preview-controls">
        <button type="button" aria-pressed={choices.mic} onClick={() => onChange({ ...choices, mic: !choices.mic })}>
          {choices.mic ? <Mic size={16} aria-hidden="true" /> : <MicOff size={16} aria-hidden="true" />}
          {choices.mic ? 'Microphone on' : 'Microphone off'}
        </button>
        <button type="button" aria-pressed={choices.cam} onClick={() => onChange({ ...choices, cam: !choices.cam })}>
          {choices.cam ? <Video size={16} aria-hidden="true" /> : <VideoOff size={16} aria-hidden="true" />}
          {choices.cam ? 'Camera on' : 'Camera off'}
        </button>
        <meter className="device-preview-level" aria-label="Microphone level" min={0} max={1} value={level} />
      </div>
      <div className="device-preview-devices">
        <DeviceSelect label="Microphone" options={microphones} value={choices.devices.audioinput} onPick={(id) => pick('audioinput', id)} />
        <DeviceSelect label="Camera" options={cameras} value={choices.devices.videoinput} onPick={(id) => pick('videoinput', id)} />
      </div>
      {problem && <p className="meeting-problem" role="status">{problem}</p>}
    </section>
  );
}

function DeviceSelect({ label, options, value, onPick }: { label: string; options: DeviceOption[]; value: string | undefined; onPick(id: string): void }) {
  return (
    <label className="field">
      <span>{label}</span>
      <select value={value ?? ''} onChange={(e) => onPick(e.target.value)}>
        <option value="">Default {label.toLowerCase()}</option>
        {options.map((d) => (
          <option key={d.id} value={d.id}>
            {d.label}
          </option>
        ))}
      </select>
    </label>
  );
}
