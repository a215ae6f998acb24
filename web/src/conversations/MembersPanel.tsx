/**
 * Who is in the open conversation: a header button with the first few faces and the count,
 * opening a panel that lists every member with their presence, and for a group "Add people".
 */
import { useState } from 'react';
import { UserPlus } from 'lucide-react';
import { Avatar } from '../ui/Avatar';
import { Popover } from '../ui/Popover';
import { AddPeopleDialog } from './AddPeopleDialog';
import type { ChatMember, ChatSummary } from './chatRecords';
import './chatPeople.css';

/** Faces shown on the button; the count says the rest. */
const FACES = 3;

export interface MembersPanelProps {
  chat: ChatSummary;
  me: string;
  online: ReadonlySet<string>;
  project: string;
  scope: string | null;
  /** Called after people were added, so the chat's record is read again. */
  onMembersChanged(): void | Promise<void>;
}

/** Members in a stable order: the user first, then the others online, then by name. */
export function membersInOrder(members: readonly ChatMember[], me: string, online: ReadonlySet<string>): ChatMember[] {
  const rank = (m: ChatMember) => (m.id === me ? 0 : online.has(m.id) ? 1 : 2);
  return [...members].sort((a, b) => rank(a) - rank(b) || a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
}

function MemberRow({ member, me, online }: { member: ChatMember; me: string; online: boolean }) {
  const self = member.id === me;
  return (
    <li className="member-row">
      <Avatar name={member.name} url={member.avatar_url} size="md" online={online} />
      <span className="member-name">
        {member.name || 'Someone'}
        {self && <span className="muted"> (you)</span>}
      </span>
      <span className={online ? 'member-presence online' : 'member-presence'}>{online ? 'Online' : 'Away'}</span>
    </li>
  );
}

export function MembersPanel({ chat, me, online, project, scope, onMembersChanged }: MembersPanelProps) {
  const [open, setOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const members = membersInOrder(chat.members, me, online);
  const count = members.length;
  const othersOnline = members.filter((m) => m.id !== me && online.has(m.id)).length;
  const countText = `${count} ${count === 1 ? 'member' : 'members'}`;
  const label = othersOnline > 0 ? `${countText}, ${othersOnline} online` : countText;
  const canAdd = chat.kind === 'group';

  const trigger = (
    <button type="button" className="ghost members-button" aria-label={label} data-count={count}>
      <span className="members-faces" aria-hidden="true">
        {members.slice(0, FACES).map((m) => (
          <Avatar key={m.id} name={m.name} url={m.avatar_url} size="sm" />
        ))}
      </span>
      <span className="members-count" aria-hidden="true">
        {count}
      </span>
    </button>
  );

  return (
    <>
      <Popover
        label={`Members of ${chat.name}`}
        open={open}
        onOpenChange={setOpen}
        className="members-panel"
        tooltip="Members"
        trigger={trigger}
      >
        <header className="members-panel-head">
          <h3>Members</h3>
          <span className="muted">{label}</span>
        </header>
        <ul className="member-list" aria-label="Members">
          {members.map((m) => (
            <MemberRow key={m.id} member={m} me={me} online={online.has(m.id)} />
          ))}
        </ul>
        {canAdd && (
          <button
            type="button"
            className="ghost btn-block members-add"
            onClick={() => {
              setOpen(false);
              setAdding(true);
            }}
          >
            <UserPlus size={16} aria-hidden="true" />
            Add people
          </button>
        )}
      </Popover>
      {canAdd && (
        <AddPeopleDialog
          open={adding}
          onOpenChange={setAdding}
          me={me}
          project={project}
          scope={scope}
          conversationId={chat.id}
          chatName={chat.name}
          members={chat.members.map((m) => m.id)}
          online={online}
          onAdded={async () => {
            setAdding(false);
            await onMembersChanged();
          }}
        />
      )}
    </>
  );
}
