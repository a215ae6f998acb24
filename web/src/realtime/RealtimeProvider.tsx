/**
 * The realtime provider's interface. The realtime channel itself is not in this build: nothing
 * connects, so `connected` stays false, nobody is online and subscribers hear nothing yet.
 * `send` refuses with a sentence rather than dropping messages silently.
 */
import { createContext, useContext, useMemo, type ReactNode } from 'react';

export type RealtimeEvent = { type: string } & Record<string, unknown>;

export interface RealtimeValue {
  connected: boolean;
  onlineIn(workspaceId: string): string[];
  subscribe(handler: (event: RealtimeEvent) => void): () => void;
  send(message: object): void;
}

export const REALTIME_NOT_BUILT = 'The realtime channel is not available in this build yet.';

const RealtimeContext = createContext<RealtimeValue | null>(null);

export function RealtimeProvider({ children }: { children: ReactNode }) {
  const value = useMemo<RealtimeValue>(() => {
    const handlers = new Set<(event: RealtimeEvent) => void>();
    return {
      connected: false,
      onlineIn: () => [],
      subscribe: (handler) => {
        handlers.add(handler);
        return () => handlers.delete(handler);
      },
      send: () => {
        throw new Error(REALTIME_NOT_BUILT);
      },
    };
  }, []);
  return <RealtimeContext.Provider value={value}>{children}</RealtimeContext.Provider>;
}

export function useRealtime(): RealtimeValue {
  const value = useContext(RealtimeContext);
  if (!value) throw new Error('useRealtime needs RealtimeProvider');
  return value;
}
