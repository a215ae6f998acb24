/**
 * Agents' replies while they are being written (`message.stream`), shown as provisional
 * messages until `message.stream_ended` or the agent's real message arrives. A `clear` event
 * starts the text over; otherwise its text continues the text so far.
 */
export interface AgentStream {
  streamId: string;
  authorId: string;
  authorName: string;
  agentFace: string | null;
  text: string;
  steps: string[];
}

export type StreamMap = ReadonlyMap<string, AgentStream>;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function stepsOf(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((step) => {
    if (typeof step === 'string') return [step];
    if (step && typeof step === 'object' && typeof (step as { label?: unknown }).label === 'string') return [(step as { label: string }).label];
    return [];
  });
}

/** The streams after one realtime event of the open conversation (the same map when untouched). */
export function applyStreamEvent(streams: StreamMap, event: Record<string, unknown>): StreamMap {
  const streamId = event.stream_id;
  if (typeof streamId !== 'string' || streamId === '') return streams;
  const current = streams.get(streamId);
  switch (event.type) {
    case 'message.stream': {
      const next = new Map(streams);
      next.set(streamId, {
        streamId,
        authorId: text(event.author_id) || current?.authorId || '',
        authorName: text(event.author_name) || current?.authorName || 'Agent',
        agentFace: text(event.agent_face) || current?.agentFace || null,
        text: event.clear === true ? text(event.text) : (current?.text ?? '') + text(event.text),
        steps: current?.steps ?? [],
      });
      return next;
    }
    case 'message.steps': {
      const next = new Map(streams);
      const base = current ?? { streamId, authorId: text(event.author_id), authorName: text(event.author_name) || 'Agent', agentFace: text(event.agent_face) || null, text: '' };
      next.set(streamId, { ...base, steps: stepsOf(event.steps) });
      return next;
    }
    case 'message.stream_ended': {
      if (!current) return streams;
      const next = new Map(streams);
      next.delete(streamId);
      return next;
    }
    default:
      return streams;
  }
}

/** A real message by the agent replaces its provisional one. */
export function withoutAuthor(streams: StreamMap, authorId: string): StreamMap {
  if (![...streams.values()].some((s) => s.authorId === authorId)) return streams;
  return new Map([...streams].filter(([, s]) => s.authorId !== authorId));
}
