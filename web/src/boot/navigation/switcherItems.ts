/**
 * The quick switcher's items, made from what the application already holds: the workspace
 * list, the open workspace's chat list and its sections. Links inside a workspace keep its Space
 * scope, as the sidebar's do.
 */
import { chatActivity } from '../../conversations/chatOrder';
import { directPeer, type ChatKind, type ChatSummary } from '../../conversations/chatRecords';
import { scopeQuery, sectionHref, WORKSPACE_SECTIONS, type SectionId } from '../../workspaces/sections';
import { workspaceRef } from '../../workspaces/workspaceRef';
import type { WorkspaceSummary } from '../../workspaces/workspaceTypes';
import type { SwitcherItem } from './switcherRanking';

/** An item with what its row draws: a picture of a chat or workspace, or a section's icon. */
export type SwitcherEntry = SwitcherItem & ({ picture: { name: string; url: string | null; square: boolean } } | { section: SectionId });

const CHAT_DETAIL: Record<ChatKind, string> = { project: 'Team chat', group: 'Group', direct: 'Direct message' };

export function chatItems(chats: readonly ChatSummary[], me: string, ref: string, search: string): SwitcherEntry[] {
  const query = scopeQuery(search);
  return chats.map((chat) => {
    const peer = directPeer(chat, me);
    const others = chat.members.filter((m) => m.id !== me && m.name).map((m) => m.name);
    const label = peer?.name || chat.name;
    return {
      id: `conversation:${chat.id}`,
      kind: 'conversation',
      label,
      picture: { name: label, url: peer?.avatar_url ?? null, square: false },
      detail: CHAT_DETAIL[chat.kind],
      // A group is found by who is in it as well.
      keywords: chat.kind === 'group' ? others : [],
      ...chatActivity(chat),
      href: `/p/${ref}/chat/${encodeURIComponent(chat.id)}${query}`,
    };
  });
}

export function sectionItems(ref: string, search: string): SwitcherEntry[] {
  return WORKSPACE_SECTIONS.map((section) => ({
    id: `section:${section.id}`,
    kind: 'section',
    section: section.id,
    label: `Go to ${section.label}`,
    detail: '',
    keywords: [section.label],
    unread: 0,
    at: null,
    href: sectionHref(ref, section, search),
  }));
}

export function workspaceItems(projects: readonly WorkspaceSummary[], currentId: string | null): SwitcherEntry[] {
  return projects.map((p) => ({
    id: `workspace:${p.id}`,
    kind: 'workspace',
    label: p.name,
    picture: { name: p.name, url: null, square: true },
    detail: p.id === currentId ? 'Current workspace' : 'Workspace',
    keywords: [],
    unread: Number.isFinite(p.unread_count) && p.unread_count! > 0 ? Math.floor(p.unread_count!) : 0,
    at: null,
    href: `/p/${workspaceRef(p.short_id, p.name)}/home`,
  }));
}
