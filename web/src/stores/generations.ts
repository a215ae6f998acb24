/**
 * Generation counters: clearing an account raises its counter, removing a conversation raises the
 * conversation's. Work that began under an older generation discards its result, so a late answer
 * can never bring back what was just cleared.
 */
import { keyText } from './idb';

export interface GenerationMark {
  account: string;
  cid: string | null;
  accountGeneration: number;
  conversationGeneration: number;
}

export class Generations {
  private readonly accounts = new Map<string, number>();
  private readonly conversations = new Map<string, number>();

  mark(account: string, cid: string | null = null): GenerationMark {
    return {
      account,
      cid,
      accountGeneration: this.accounts.get(account) ?? 0,
      conversationGeneration: cid === null ? 0 : (this.conversations.get(keyText(account, cid)) ?? 0),
    };
  }

  isCurrent(mark: GenerationMark): boolean {
    const now = this.mark(mark.account, mark.cid);
    return now.accountGeneration === mark.accountGeneration && now.conversationGeneration === mark.conversationGeneration;
  }

  raiseAccount(account: string): void {
    this.accounts.set(account, (this.accounts.get(account) ?? 0) + 1);
  }

  raiseConversation(account: string, cid: string): void {
    const key = keyText(account, cid);
    this.conversations.set(key, (this.conversations.get(key) ?? 0) + 1);
  }
}
