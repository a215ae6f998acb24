/** Adding people to a group chat, with the same picker as a new message; members are not offered. */
import { addConversationMembers } from '../service/conversationCalls';
import { Dialog } from '../ui/Dialog';
import { PeopleForm } from './PeopleForm';
import { addMembersRequest } from './peoplePicker';

export interface AddPeopleDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  me: string;
  project: string;
  scope: string | null;
  conversationId: string;
  chatName: string;
  members: readonly string[];
  online?: ReadonlySet<string>;
  onAdded(): void | Promise<void>;
}

export function AddPeopleDialog(props: AddPeopleDialogProps) {
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange} title={`Add people to ${props.chatName}`} size="medium" className="people-dialog">
      {props.open && (
        <PeopleForm
          me={props.me}
          project={props.project}
          scope={props.scope}
          pickerLabel="Add"
          exclude={props.members}
          online={props.online}
          submitLabel={(chosen) => (chosen.length > 1 ? `Add ${chosen.length} people` : 'Add to group')}
          onCancel={() => props.onOpenChange(false)}
          onSubmit={async (chosen) => {
            const request = addMembersRequest(chosen);
            if (!request.ok) return request.reason;
            const outcome = await addConversationMembers(props.conversationId, request.value.add);
            if (!outcome.ok) return outcome.message;
            await props.onAdded();
            return null;
          }}
        />
      )}
    </Dialog>
  );
}
