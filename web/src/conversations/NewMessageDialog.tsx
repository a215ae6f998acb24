/**
 * Starting a direct message or a group: one person chosen opens a direct message (the one that
 * exists already, if there is one), several make a group with an optional name.
 */
import { useId, useRef, useState } from 'react';
import { SquarePen } from 'lucide-react';
import { startConversation } from '../service/conversationCalls';
import { Dialog } from '../ui/Dialog';
import { Tooltip } from '../ui/Tooltip';
import { PeopleForm } from './PeopleForm';
import { defaultGroupName, MAX_GROUP_NAME, newChatRequest, startLabel, type PickerPerson } from './peoplePicker';

export interface NewMessageDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  me: string;
  project: string;
  scope: string | null;
  online?: ReadonlySet<string>;
  /** The conversation to open, once the service has it. */
  onStarted(conversationId: string): void | Promise<void>;
}

function GroupNameField({ chosen, name, onName, busy }: { chosen: readonly PickerPerson[]; name: string; onName(name: string): void; busy: boolean }) {
  const id = useId();
  if (chosen.length < 2) return null;
  return (
    <div className="field">
      <label htmlFor={id}>
        Group name <span className="muted">(optional)</span>
      </label>
      <input id={id} type="text" value={name} maxLength={MAX_GROUP_NAME} placeholder={defaultGroupName(chosen)} readOnly={busy} onChange={(e) => onName(e.target.value)} />
    </div>
  );
}

function NewMessageForm(props: NewMessageDialogProps) {
  const [groupName, setGroupName] = useState('');
  return (
    <PeopleForm
      me={props.me}
      project={props.project}
      scope={props.scope}
      pickerLabel="To"
      online={props.online}
      submitLabel={(chosen) => startLabel(chosen.length)}
      extra={(chosen, busy) => <GroupNameField chosen={chosen} name={groupName} onName={setGroupName} busy={busy} />}
      onCancel={() => props.onOpenChange(false)}
      onSubmit={async (chosen) => {
        const request = newChatRequest(chosen, groupName);
        if (!request.ok) return request.reason;
        const outcome = await startConversation(props.project, props.scope, request.value);
        if (!outcome.ok) return outcome.message;
        await props.onStarted(outcome.value.id);
        return null;
      }}
    />
  );
}

export function NewMessageDialog(props: NewMessageDialogProps & { focusOnClose?(): HTMLElement | null }) {
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange} focusOnClose={props.focusOnClose} title="New message" description="Choose one person for a direct message, or several for a group." size="medium" className="people-dialog">
      {/* Mounted only while open: every opening starts with nobody chosen. */}
      {props.open && <NewMessageForm {...props} />}
    </Dialog>
  );
}

/** The chat list's "New message" button and its dialog; the dialog closes once the chat is open. */
export function NewMessageButton(props: Omit<NewMessageDialogProps, 'open' | 'onOpenChange'>) {
  const [open, setOpen] = useState(false);
  const started = useRef(false);
  return (
    <>
      <Tooltip label="New message">
        <button type="button" className="ghost btn-icon new-message-button" aria-label="New message"
          onClick={() => {
            started.current = false;
            setOpen(true);
          }}
        >
          <SquarePen size={18} aria-hidden="true" />
        </button>
      </Tooltip>
      <NewMessageDialog
        {...props}
        open={open}
        onOpenChange={setOpen}
        // Once a chat is open the next thing to do is write in it, so its message field gets focus.
        focusOnClose={() => (started.current ? document.querySelector<HTMLElement>('.composer textarea') : null)}
        onStarted={async (id) => {
          await props.onStarted(id);
          started.current = true;
          setOpen(false);
        }}
      />
    </>
  );
}
