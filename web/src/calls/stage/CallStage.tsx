/**
 * The full-window in-call view: header, the participants in one of three views, notices, the
 * control bar, the "More" menu and a side panel. It reads the call engine and never ends the call
 * on its own: every problem shows as a notice below the body.
 */
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useChatRealtime } from '../../conversations/useRealtimeEvents';
import { serviceConversationApi, type ConversationApi } from '../../stores';
import { Dialog, DialogActions } from '../../ui/Dialog';
import { Layer } from '../../ui/Layer';
import { TooltipProvider } from '../../ui/Tooltip';
import { createCallExtras } from '../engine/extras';
import { useCallExtrasState, useCallState } from '../engine/useCallState';
import type { CallEngine, CallExtras, CallExtrasState } from '../engine/types';
import { ControlBar } from './ControlBar';
import { MeetingChat } from './MeetingChat';
import { MoreMenu } from './MoreMenu';
import { AgendaPanel, SidePanel, TranscriptPanel, type PanelKind } from './SidePanel';
import { StageHeader } from './StageHeader';
import { BodyNotices, FootNotices, RecordingBar, useTransientNotice } from './StageNotices';
import { FacesView, GridView, SpotlightView, type ControlsOf } from './StageViews';
import { micOff, type BesideShortcut, type DialState, type StageActions } from './stageModel';
import { agendaLeft, agendaPoints, chooseView, clock, focusIdentity, isVoiceStyle, lastRemoteSpeaker, muteFailure, WIDE_MIN_WIDTH, type StageLayout } from './stageRules';
import { tilesOf } from './Tile';
import { useUnreadCount } from './useUnreadCount';
import './stage.css';

export interface CallStageProps {
  title: string;
  engine: CallEngine;
  /** Hands, reactions and agenda ticks; the stage keeps its own when the page has none. */
  extras?: CallExtras;
  /** May publish microphone and camera. */
  speak: boolean;
  /** The meeting chat (by default the conversation view of the chat tab) and where its unread count is read. */
  chat?: { view?: ReactNode; project: string; conversationId: string } | null;
  agenda?: string | null;
  beside?: BesideShortcut[];
  noteAgent?: string | null;
  recordingNotice?: string | null;
  voice?: boolean;
  dial?: DialState | null;
  /** The meeting keeps a live transcript. */
  transcript?: { capturing: boolean } | null;
  actions?: StageActions;
  /** The service calls for the unread count (tests pass their own). */
  api?: ConversationApi;
}

function useWideWindow(): boolean {
  const read = () => (typeof window === 'undefined' ? true : window.innerWidth >= WIDE_MIN_WIDTH);
  const [wide, setWide] = useState(read);
  useEffect(() => {
    const update = () => setWide(read());
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, []);
  return wide;
}

/** The time now, once a second while `running`. */
function useNow(running: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return now;
}

const NO_EXTRAS_STATE: CallExtrasState = { hands: new Set(), reactions: new Map(), recorders: new Set(), agenda: new Set() };

/** Until the stage's own extras exist (the first render), nothing is raised and nothing is sent. */
const NO_EXTRAS: CallExtras = {
  state: () => NO_EXTRAS_STATE,
  subscribe: () => () => undefined,
  raise: () => undefined,
  react: () => undefined,
  tick: () => undefined,
  recording: () => undefined,
  dispose: () => undefined,
};

/** The page's extras, else ones of the stage's own for as long as it shows. */
function useExtras(engine: CallEngine, given: CallExtras | undefined): CallExtras {
  const [own, setOwn] = useState<CallExtras>(NO_EXTRAS);
  useEffect(() => {
    if (given) return;
    const extras = createCallExtras(engine);
    setOwn(extras);
    return () => extras.dispose();
  }, [engine, given]);
  return given ?? own;
}

export function CallStage(props: CallStageProps) {
  const { engine, speak, actions = {}, dial = null, chat = null, beside = [] } = props;
  const extras = useExtras(engine, props.extras);
  const state = useCallState(engine);
  const extrasState = useCallExtrasState(extras);
  const wide = useWideWindow();
  const [layout, setLayout] = useState<StageLayout>('grid');
  const [pinned, setPinned] = useState<string | null>(null);
  const [fill, setFill] = useState(false);
  const [panel, setPanel] = useState<PanelKind | null>(null);
  const [menu, setMenu] = useState<'more' | 'emoji' | null>(null);
  const [askEnd, setAskEnd] = useState(false);
  const notice = useTransientNotice();
  const speaker = useRef<string | null>(null);
  const realtime = useChatRealtime();
  const unread = useUnreadCount({ api: props.api ?? serviceConversationApi, project: chat?.project ?? null, conversationId: chat?.conversationId ?? null, subscribe: realtime.subscribe });

  const { people, status } = state;
  const live = status === 'live';
  const me = people.find((p) => p.local) ?? null;
  speaker.current = lastRemoteSpeaker(people, speaker.current);
  const focus = focusIdentity({ people, pinned, layout, lastSpeaker: speaker.current });
  const view = chooseView({ dialing: dial !== null && dial.answeredAt === null, live, voice: !!props.voice, people, focus });
  const voiceStyle = isVoiceStyle(!!props.voice, people);
  const filling = fill && view === 'spotlight';
  const handUp = !!me && extrasState.hands.has(me.identity);
  const dialing = dial !== null;
  const now = useNow(dial?.answeredAt != null);
  const duration = dial?.answeredAt != null ? clock(now - dial.answeredAt) : null;
  const points = useMemo(() => agendaPoints(props.agenda ?? ''), [props.agenda]);

  // The room's recording ending while live is worth a word; a call that ends says nothing.
  const wasRecording = useRef(state.roomRecording);
  useEffect(() => {
    if (wasRecording.current && !state.roomRecording && live) notice.show('Meeting recording stopped.');
    wasRecording.current = state.roomRecording;
  }, [state.roomRecording, live, notice]);

  // A host turned this microphone off.
  const myIdentity = me?.identity ?? null;
  useEffect(
    () =>
      engine.listen((name, message) => {
        if (message.k === 'muted' && message.to === myIdentity) notice.show(`${name} turned your microphone off. Turn it back on when you want to speak.`);
      }),
    [engine, myIdentity, notice],
  );

  const chooseLayout = (next: StageLayout) => {
    setLayout(next);
    setPinned(null);
  };
  const togglePanel = (kind: PanelKind) => setPanel((open) => (open === kind ? null : kind));
  const flip = useCallback((kind: 'mic' | 'cam' | 'screen') => void engine.flip(kind), [engine]);
  const mute = actions.mute;
  const hostMute = useCallback(
    async (identity: string, name: string) => {
      if (!mute) return;
      const sentence = await mute({ identity, name }).catch(() => muteFailure(name));
      if (sentence) notice.show(sentence);
    },
    [mute, notice],
  );

  const controlsOf: ControlsOf = (item, size) => {
    const person = item.person;
    const isPerson = item.kind === 'person';
    return {
      onMute: mute && isPerson && !person.local && !micOff(person) ? () => void hostMute(person.identity, person.name) : undefined,
      pinned: pinned === person.identity,
      onPin: isPerson && people.length > 2 ? () => setPinned((p) => (p === person.identity ? null : person.identity)) : undefined,
      fill: filling,
      onFill: size === 'big' ? () => setFill((f) => !f) : undefined,
    };
  };

  const tiles = tilesOf(people);
  let body: ReactNode;
  if (view === 'faces') {
    body = <FacesView title={props.title} people={people} extras={extrasState} live={live} dial={dial && dial.answeredAt === null ? dial : null} duration={duration} />;
  } else if (view === 'spotlight') {
    const big = tiles.find((t) => t.kind === 'person' && t.person.identity === focus) ?? tiles.find((t) => t.kind === 'screen') ?? tiles[0]!;
    body = <SpotlightView big={big} strip={tiles.filter((t) => t !== big)} extras={extrasState} fill={filling} controlsOf={controlsOf} />;
  } else {
    body = <GridView tiles={tiles.filter((t) => t.person.identity !== focus)} extras={extrasState} wide={wide} controlsOf={controlsOf} />;
  }

  const others = new Set(people.filter((p) => !p.local).map((p) => p.identity));
  const someoneRecords = [...extrasState.recorders].some((identity) => others.has(identity));
  const recordingBar = state.roomRecording ? 'This meeting is being recorded.' : (props.recordingNotice ?? null);
  const ticked = [...extrasState.agenda].filter((i) => i < points.length).length;
  const agenda = points.length > 0 ? { left: agendaLeft(points.length, ticked), onOpen: () => setPanel('agenda') } : null;
  const endForEveryone = actions.endForEveryone ? () => setAskEnd(true) : null;
  const leave = () => actions.leave?.();

  const chatView = chat ? (chat.view ?? <MeetingChat conversationId={chat.conversationId} project={chat.project} />) : null;
  const panelBody = panel === 'chat' ? chatView : panel === 'agenda' ? <AgendaPanel points={points} ticked={extrasState.agenda} canTick={speak} onTick={extras.tick} /> : <TranscriptPanel />;

  return (
    <TooltipProvider>
      <Layer className={`call-stage${filling ? ' filling' : ''}${voiceStyle ? ' voice' : ''}`} theme="dark" onEscape={() => setFill(false)}>
        {!filling && (
          <StageHeader
            title={props.title}
            voiceStyle={voiceStyle}
            wide={wide}
            dialing={dialing && dial.answeredAt === null}
            duration={view === 'faces' ? null : duration}
            noteAgent={props.noteAgent ?? null}
            recording={!recordingBar && someoneRecords ? { time: null } : null}
            hands={extrasState.hands.size}
            people={people.length}
            onShowInvited={actions.showInvited ?? null}
            beside={beside}
            agenda={agenda}
            onShareWhiteboard={actions.shareWhiteboard ?? null}
            onPopOut={actions.popOut ?? null}
            onShrink={actions.shrink ?? null}
            onInvite={actions.invite ?? null}
          />
        )}
        {!filling && recordingBar && <RecordingBar text={recordingBar} />}
        <ul className="visually-hidden" aria-label="People in the call">
          {people.map((p) => (
            <li key={p.identity}>{p.local ? `${p.name} (you)` : p.name}</li>
          ))}
        </ul>
        <div className="stage-main">
          <div className="stage-body">
            {body}
            <BodyNotices notice={notice.text} reconnecting={state.reconnecting} />
          </div>
          {!filling && panel && (panel !== 'chat' || chat) && (
            <SidePanel kind={panel} wide={wide} onClose={() => setPanel(null)}>
              {panelBody}
            </SidePanel>
          )}
        </div>
        {!filling && (
          <>
            <FootNotices
              ringing={dial && dial.answeredAt !== null ? dial.people.filter((p) => p.note === 'Ringing') : []}
              needsMicrophone={state.needsMicrophone}
              onRestoreMicrophone={() => void engine.restoreMicrophone()}
              needsAudio={state.needsAudio}
              onStartAudio={() => void engine.startAudio()}
              problem={state.problem}
            />
            <ControlBar
              state={state}
              speak={speak}
              voiceStyle={voiceStyle}
              wide={wide}
              dialing={dialing}
              answered={dial?.answeredAt != null}
              handUp={handUp}
              onFlip={flip}
              onHand={() => extras.raise(!handUp)}
              onReact={extras.react}
              emojiOpen={menu === 'emoji'}
              onEmojiOpen={(open) => setMenu(open ? 'emoji' : null)}
              chat={chat ? { open: panel === 'chat', unread, onToggle: () => togglePanel('chat') } : null}
              transcript={props.transcript ? { open: panel === 'captions', capturing: props.transcript.capturing, onToggle: () => togglePanel('captions') } : null}
              more={(trigger) => (
                <MoreMenu
                  trigger={trigger}
                  label={voiceStyle ? 'More: share your screen, the whiteboard, reactions, devices' : 'More: layout, background and devices'}
                  open={menu === 'more'}
                  onOpenChange={(open) => setMenu(open ? 'more' : null)}
                  engine={engine}
                  state={state}
                  voiceStyle={voiceStyle}
                  wide={wide}
                  layout={layout}
                  onLayout={chooseLayout}
                  handUp={handUp}
                  onHand={() => extras.raise(!handUp)}
                  onReact={extras.react}
                  onShareScreen={state.canShare && speak ? () => flip('screen') : null}
                  onShareWhiteboard={actions.shareWhiteboard ?? null}
                  beside={beside}
                  agenda={points.length > 0 ? { left: points.length - ticked, total: points.length, onOpen: () => setPanel('agenda') } : null}
                  onTranscript={props.transcript ? () => setPanel('captions') : null}
                  onEndForEveryone={endForEveryone}
                />
              )}
              onLeave={leave}
              onEndForEveryone={wide && !voiceStyle ? endForEveryone : null}
            />
          </>
        )}
        <Dialog open={askEnd} onOpenChange={setAskEnd} title="End the meeting for everyone?" description="Everyone is taken out of the call. The chat stays.">
          <DialogActions>
            <button type="button" onClick={() => setAskEnd(false)}>
              Keep it going
            </button>
            <button
              type="button"
              className="danger"
              onClick={() => {
                setAskEnd(false);
                void actions.endForEveryone?.();
              }}
            >
              End meeting
            </button>
          </DialogActions>
        </Dialog>
      </Layer>
    </TooltipProvider>
  );
}
