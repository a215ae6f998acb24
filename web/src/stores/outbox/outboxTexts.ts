/** The outbox's sentences, shown as they are. */
export const OUTBOX_BLOCKED = 'Outgoing-message storage is blocked. Close older Moxlin windows and retry.';
export const OUTGOING_NOT_SAVED = 'Outgoing message was not saved.';
export const OUTGOING_SAVE_FAILED = 'Could not save outgoing message.';
export const OUTGOING_READ_FAILED = 'Could not read outgoing messages.';
export const OUTBOX_WORKER_FAILED = 'Could not save this message on your device. Your draft has been kept.';
export const UNKNOWN_OUTBOX_OP = 'Unknown outgoing-message operation';
export const OTHER_ACCOUNT_MESSAGE = 'This message belongs to another account.';

/** What a message that could not be sent shows, and the confirmation before removing it. */
export const UNSENT_TEXTS = {
  status: 'Not sent.',
  retry: 'Try again',
  remove: 'Remove',
  confirmRemove: {
    title: 'Remove this unsent message?',
    body: 'Removes the local unsent copy from this device.',
    confirm: 'Remove',
  },
} as const;
