/**
 * The "More" menu: layout, the noise filter and background, what does not fit the control bar on
 * narrow layouts or in voice style, and the device choice. It holds selects and switches, so it is
 * a floating panel rather than a plain menu; a press outside or Escape closes it.
 */
import { Grid2x2, Hand, LayoutPanelTop, ListChecks, MonitorUp, PencilRuler, Smile, Captions, PhoneOff } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { Popover } from '../../ui/Popover';
import { REACTIONS, type CallDeviceLists, type CallEngine, type CallEngineState, type DeviceKind } from '../engine/types';
import type { BesideShortcut } from './stageModel';
import type { StageLayout } from './stageRules';

const DEVICE_SELECTS: { kind: DeviceKind; label: string }[] = [
  { kind: 'audioinput', label: 'Microphone' },
  { kind: 'videoinput', label: 'Camera' },
  { kind: 'audiooutput', label: 'Speaker' },
];

const NO_DEVICES: CallDeviceLists = { audioinput: [], videoinput: [], audiooutput: [] };

export interface MoreMenuProps {
  trigger: ReactNode;
  label: string;
  open: boolean;
  onOpenChange(open: boolean): void;
  engine: CallEngine;
  state: CallEngineState;
  /** Voice style or a narrow layout: the menu carries what the bar leaves out. */
  voiceStyle: boolean;
  wide: boolean;
  layout: StageLayout;
  onLayout(layout: StageLayout): void;
  handUp: boolean;
  onHand(): void;
  onReact(emoji: string): void;
  onShareScreen: (() => void) | null;
  onShareWhiteboard: (() => void) | null;
  beside: BesideShortcut[];
  agenda: { left: number; total: number; onOpen(): void } | null;
  onTranscript: (() => void) | null;
  onEndForEveryone: (() => void) | null;
}

function Item({ icon, children, onClick, disabled, danger }: { icon: ReactNode; children: ReactNode; onClick(): void; disabled?: boolean; danger?: boolean }) {
  return (
    <button type="button" className={`stage-more-item${danger ? ' danger' : ''}`} onClick={onClick} disabled={disabled}>
      <span aria-hidden="true">{icon}</span>
      {children}
    </button>
  );
}

export function MoreMenu(p: MoreMenuProps) {
  const [devices, setDevices] = useState<CallDeviceLists>(NO_DEVICES);
  const { engine, open } = p;
  useEffect(() => {
    if (!open) return;
    let current = true;
    engine.devices().then(
      (lists) => current && setDevices(lists),
      () => current && setDevices(NO_DEVICES),
    );
    return () => {
      current = false;
    };
  }, [engine, open]);

  const close = (then: () => void) => () => {
    p.onOpenChange(false);
    then();
  };
  const compact = p.voiceStyle || !p.wide;
  const camOff = !p.state.cam.on;

  return (
    <Popover trigger={p.trigger} label={p.label} open={p.open} onOpenChange={p.onOpenChange} side="top" align="end" className="stage-more" tooltip={p.label}>
      {p.voiceStyle ? (
        <div className="stage-more-group">
          {p.onShareScreen && <Item icon={<MonitorUp size={16} />} onClick={close(p.onShareScreen)}>{p.state.screen.on ? 'Stop sharing your screen' : 'Share your screen'}</Item>}
          <Item icon={<Hand size={16} />} onClick={close(p.onHand)}>
            {p.handUp ? 'Lower your hand' : 'Raise your hand'}
          </Item>
          <span className="stage-more-heading">
            <Smile size={16} aria-hidden="true" /> Send a reaction
          </span>
          <div className="stage-more-reactions">
            {REACTIONS.map((emoji) => (
              <button key={emoji} type="button" className="ghost stage-reaction-choice" aria-label={`Send ${emoji}`} onClick={close(() => p.onReact(emoji))}>
                {emoji}
              </button>
            ))}
          </div>
        </div>
      ) : (
        <div className="stage-more-group" role="group" aria-label="Layout">
          <span className="stage-more-heading">Layout</span>
          <div className="stage-more-segments">
            <button type="button" aria-pressed={p.layout === 'grid'} onClick={close(() => p.onLayout('grid'))}>
              <Grid2x2 size={16} aria-hidden="true" /> Grid
            </button>
            <button type="button" aria-pressed={p.layout === 'speaker'} onClick={close(() => p.onLayout('speaker'))}>
              <LayoutPanelTop size={16} aria-hidden="true" /> Speaker
            </button>
          </div>
        </div>
      )}
      <div className="stage-more-group">
        <label className="stage-more-switch">
          <input type="checkbox" role="switch" checked={p.state.quiet} disabled={!p.state.quietWorks} onChange={(e) => void engine.setQuiet(e.target.checked)} />
          Reduce background noise
        </label>
        {!p.voiceStyle && (
          <button type="button" className="stage-more-item" aria-pressed={p.state.blurred} disabled={camOff} onClick={() => void engine.blur(!p.state.blurred)}>
            {p.state.blurred ? 'Background blurred' : 'Blur my background'}
            {camOff && <small>camera off</small>}
          </button>
        )}
      </div>
      {compact && (
        <div className="stage-more-group">
          {p.onShareWhiteboard && <Item icon={<PencilRuler size={16} />} onClick={close(p.onShareWhiteboard)}>Share the whiteboard</Item>}
          {p.beside.map((shortcut) => (
            <Item key={shortcut.label} icon={shortcut.icon} onClick={close(shortcut.open)}>
              {`Open ${shortcut.label.toLowerCase()} beside the call`}
            </Item>
          ))}
          {p.agenda && (
            <Item icon={<ListChecks size={16} />} onClick={close(p.agenda.onOpen)}>
              Agenda <small>{`${p.agenda.left} of ${p.agenda.total} left`}</small>
            </Item>
          )}
          {p.onTranscript && <Item icon={<Captions size={16} />} onClick={close(p.onTranscript)}>Live transcript</Item>}
        </div>
      )}
      <div className="stage-more-group">
        {DEVICE_SELECTS.map(({ kind, label }) => (
          <label key={kind} className="field stage-more-device">
            <span>{label}</span>
            <select value="" onChange={(e) => e.target.value && void engine.switchDevice(kind, e.target.value)}>
              <option value="">Keep the one in use</option>
              {devices[kind].map((device) => (
                <option key={device.deviceId} value={device.deviceId}>
                  {device.label || 'Unnamed device'}
                </option>
              ))}
            </select>
          </label>
        ))}
      </div>
      {compact && p.onEndForEveryone && (
        <div className="stage-more-group">
          <Item icon={<PhoneOff size={16} />} danger onClick={close(p.onEndForEveryone)}>
            End for everyone
          </Item>
        </div>
      )}
    </Popover>
  );
}
