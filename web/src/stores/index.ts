/**
 * The local stores of messages and unsent messages, as the rest of the application uses them.
 * Each database belongs to its worker; everything here talks to the workers.
 */
export { clearAccountData, createMessageStore, messageStore, type MessageStore } from './messages/messageStoreClient';
export { createOutbox, outbox, type Outbox } from './outbox/outboxClient';
export { openStores, sessionKnown, type StoresOpened } from './openStores';
export { UNSENT_TEXTS, OTHER_ACCOUNT_MESSAGE } from './outbox/outboxTexts';
export { ConversationView, type ConversationViewState, type SendOutcome } from './view/conversationView';
export { useConversationView } from './view/useConversationView';
export { chatListViewKey, loadChatList, CHATS_REFRESH_FAILED } from './view/chatListSnapshot';
export { CHAT_LOAD_FAILED, CHAT_UNAVAILABLE } from './view/viewTexts';
export { hasRealSeq, isPending, type Message, type Attachment } from './messageTypes';
export { serviceConversationApi, type ConversationApi } from './view/conversationApi';
export type { ReadMark } from './view/conversationView';
