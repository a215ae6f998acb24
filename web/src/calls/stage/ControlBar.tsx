/**
 * The row of call controls at the foot of the stage: icon buttons with tooltips in a normal call,
 * large round buttons with their words under them in a voice call.
 */
import { Captions, Hand, MessageSquare, Mic, MicOff, MonitorUp, MoreHorizontal, PhoneOff, Smile, Video, VideoOff } from 'lucide-react';
import { forwardRef, type ComponentPropsWithoutRef, type ReactNode } from 'react';
import { Popover } from '../../ui/Popover';
import { Tooltip } from '../../ui/Tooltip';
import { REACTIONS, type CallEngineState } from '../engine/types';
import { badgeCount } from './stageRules';

type ControlButtonProps = {
  label: string;
  icon: ReactNode;
  /** Words under the button in voice style. */
  caption?: string;
  tone?: 'off' | 'on' | 'danger';
  badge?: string | null;
} & Omit<ComponentPropsWithoutRef<'button'>, 'children'>;

/** One control; it forwards its ref and props so menus and tooltips can wrap it. */
export const ControlButton = forwardRef<HTMLButtonElement, ControlButtonProps>(function ControlButton({ label, icon, caption, tone, badge, className, ...rest }, ref) {
  const classes = ['stage-control'];
  if (tone) classes.push(`tone-${tone}`);
  if (caption) classes.push('round');
  if (className) classes.push(className);
  return (
    <button ref={ref} type="button" className={classes.join(' ')} aria-label={label} {...rest}>
      <span className="stage-control-icon" aria-hidden="true">
        {icon}
        {badge && <span className="stage-control-badge">{badge}</span>}
      </span>
      {caption && (
        <span className="stage-control-caption" aria-hidden="true">
          {caption}
        </span>
      )}
    </button>
  );
});

/** A control with its label as a tooltip (voice style shows the words instead). */
function Control(props: ControlButtonProps) {
  if (props.caption) return <ControlButton {...props} />;
  return (
    <Tooltip label={props.label} side="top">
      <ControlButton {...props} />
    </Tooltip>
  );
}

export function ReactionPicker({ onReact, open, onOpenChange, trigger }: { onReact(emoji: string): void; open: boolean; onOpenChange(open: boolean): void; trigger: ReactNode }) {
  return (
    <Popover label="Reactions" trigger={trigger} open={open} onOpenChange={onOpenChange} side="top" align="center" className="stage-reaction-picker" tooltip="Send a reaction">
      {REACTIONS.map((emoji) => (
        <button
          key={emoji}
          type="button"
          className="ghost stage-reaction-choice"
          aria-label={`Send ${emoji}`}
          title={`Send ${emoji}`}
          onClick={() => {
            onReact(emoji);
            onOpenChange(false);
          }}
        >
          {emoji}
        </button>
      ))}
    </Popover>
  );
}

export interface ControlBarProps {
  state: CallEngineState;
  speak: boolean;
  voiceStyle: boolean;
  wide: boolean;
  dialing: boolean;
  answered: boolean;
  handUp: boolean;
  onFlip(kind: 'mic' | 'cam' | 'screen'): void;
  onHand(): void;
  onReact(emoji: string): void;
  emojiOpen: boolean;
  onEmojiOpen(open: boolean): void;
  chat: { open: boolean; unread: number; onToggle(): void } | null;
  transcript: { open: boolean; capturing: boolean; onToggle(): void } | null;
  /** Renders the More menu around the trigger it is given. */
  more(trigger: ReactNode): ReactNode;
  onLeave(): void;
  onEndForEveryone: (() => void) | null;
}

export function ControlBar(props: ControlBarProps) {
  return <div className={`stage-controls${props.voiceStyle ? ' voice' : ''}`}>{props.voiceStyle ? <VoiceControls {...props} /> : <NormalControls {...props} />}</div>;
}

function chatLabel(open: boolean, unread: number): string {
  const base = open ? 'Close the chat' : 'Open the chat';
  return unread > 0 ? `${base} (${unread} unread messages)` : base;
}

function NormalControls(p: ControlBarProps) {
  const { state } = p;
  return (
    <>
      {p.speak ? (
        <>
          <Control label={state.mic.on ? 'Mute yourself' : 'Unmute yourself'} icon={state.mic.on ? <Mic size={18} /> : <MicOff size={18} />} tone={state.mic.on ? undefined : 'off'} disabled={state.mic.busy} onClick={() => p.onFlip('mic')} />
          <Control label={state.cam.on ? 'Turn your camera off' : 'Turn your camera on'} icon={state.cam.on ? <Video size={18} /> : <VideoOff size={18} />} tone={state.cam.on ? undefined : 'off'} disabled={state.cam.busy} onClick={() => p.onFlip('cam')} />
          {state.canShare && p.wide && (
            <Control label={state.screen.on ? 'Stop sharing your screen' : 'Share your screen'} icon={<MonitorUp size={18} />} tone={state.screen.on ? 'on' : undefined} disabled={state.screen.busy} onClick={() => p.onFlip('screen')} />
          )}
        </>
      ) : (
        <p className="stage-listen-only">You can watch and listen.</p>
      )}
      <Control label={p.handUp ? 'Lower your hand' : 'Raise your hand'} icon={<Hand size={18} />} tone={p.handUp ? 'on' : undefined} aria-pressed={p.handUp} onClick={p.onHand} />
      <ReactionPicker onReact={p.onReact} open={p.emojiOpen} onOpenChange={p.onEmojiOpen} trigger={<ControlButton label="Send a reaction" icon={<Smile size={18} />} />} />
      {p.transcript && p.wide && (
        <span className="stage-control-wrap">
          <Control label={p.transcript.open ? 'Close the live transcript' : 'Open the live transcript'} icon={<Captions size={18} />} tone={p.transcript.open ? 'on' : undefined} onClick={p.transcript.onToggle} />
          {p.transcript.capturing && <span className="stage-capture-dot" role="img" aria-label="Your speech is being transcribed" />}
        </span>
      )}
      {p.chat && (
        <Control label={chatLabel(p.chat.open, p.chat.unread)} icon={<MessageSquare size={18} />} tone={p.chat.open ? 'on' : undefined} badge={p.chat.unread > 0 ? badgeCount(p.chat.unread) : null} onClick={p.chat.onToggle} />
      )}
      {p.more(<ControlButton label="More: layout, background and devices" icon={<MoreHorizontal size={18} />} />)}
      <span className="stage-controls-gap" />
      <Control label={p.dialing ? 'Hang up' : 'Leave the call'} icon={<PhoneOff size={18} />} tone="danger" className="stage-leave" onClick={p.onLeave} />
      {p.onEndForEveryone && (
        <button type="button" className="danger stage-end-all" onClick={p.onEndForEveryone}>
          End for everyone
        </button>
      )}
    </>
  );
}

function VoiceControls(p: ControlBarProps) {
  const { state } = p;
  const endLabel = p.dialing ? (p.answered ? 'Hang up' : 'Cancel') : 'End the call';
  return (
    <>
      {p.speak ? (
        <>
          <Control label={state.mic.on ? 'Mute' : 'Unmute'} caption={state.mic.on ? 'Mute' : 'Unmute'} icon={state.mic.on ? <Mic size={22} /> : <MicOff size={22} />} tone={state.mic.on ? undefined : 'off'} disabled={state.mic.busy} onClick={() => p.onFlip('mic')} />
          <Control label="Video" caption="Video" icon={<Video size={22} />} disabled={state.cam.busy} onClick={() => p.onFlip('cam')} />
        </>
      ) : (
        <p className="stage-listen-only">You can listen.</p>
      )}
      {p.chat && <Control label={chatLabel(p.chat.open, p.chat.unread)} caption="Chat" icon={<MessageSquare size={22} />} tone={p.chat.open ? 'on' : undefined} badge={p.chat.unread > 0 ? badgeCount(p.chat.unread) : null} onClick={p.chat.onToggle} />}
      {p.more(<ControlButton label="More: share your screen, the whiteboard, reactions, devices" caption="More" icon={<MoreHorizontal size={22} />} />)}
      <Control label={endLabel} caption={p.dialing ? endLabel : 'End'} icon={<PhoneOff size={22} />} tone="danger" onClick={p.onLeave} />
    </>
  );
}
