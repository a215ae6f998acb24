/**
 * The meeting chat in the stage's side panel: the same conversation view as the chat tab (messages,
 * replies, composer), for the meeting's own conversation.
 */
import { MessagesSquare } from 'lucide-react';
import { useMemo } from 'react';
import { OpenConversation } from '../../conversations/ConversationPane';
import { useChatRealtime } from '../../conversations/useRealtimeEvents';
import { useSession } from '../../session/SessionProvider';
import { EmptyState } from '../../ui/EmptyState';
import type { MeRecord } from '../../session/sessionTypes';

export function MeetingChat({ conversationId, project }: { conversationId: string; project: string }) {
  const { state } = useSession();
  if (state.status !== 'signedIn') {
    return (
      <EmptyState icon={<MessagesSquare size={22} />} title="Meeting chat">
        <p>Sign in to read and write in the meeting chat.</p>
      </EmptyState>
    );
  }
  return <SignedInMeetingChat me={state.me} conversationId={conversationId} project={project} />;
}

function SignedInMeetingChat({ me, conversationId, project }: { me: MeRecord; conversationId: string; project: string }) {
  const realtime = useChatRealtime();
  const reloadChats = useMemo(() => async () => undefined, []);
  return <OpenConversation cid={conversationId} tab={{ me, chat: null, realtime, workspaceId: null, project, scope: null, reloadChats }} />;
}
