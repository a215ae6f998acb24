/** The sentences an open conversation shows. */
export const CHAT_UNAVAILABLE = 'This chat is no longer available.';
export const CHAT_LOAD_FAILED = 'We could not load this chat.';
