/**
 * The quick switcher: one field to find a chat of the open workspace, a section of it, or
 * another workspace, and go there with Enter. Before anything is typed it offers what is unread
 * or recent. The chat list is read only while the switcher is open.
 */
import { useEffect, useMemo, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { shortIdOfRef } from '../../workspaces/workspaceRef';
import type { WorkspaceSummary } from '../../workspaces/workspaceTypes';
import { useWorkspaces } from '../../workspaces/WorkspacesProvider';
import { useChatList } from '../../conversations/useChatList';
import { useChatRealtime } from '../../conversations/useRealtimeEvents';
import { Avatar } from '../../ui/Avatar';
import { CommandDialog, CommandEmpty, CommandGroup, CommandItem } from '../../ui/CommandDialog';
import { SECTION_ICONS } from '../../workspaces/sectionIcons';
import { chatItems, sectionItems, workspaceItems, type SwitcherEntry } from './switcherItems';
import { switcherGroups } from './switcherRanking';

export interface OpenWorkspace {
  ref: string;
  workspace: WorkspaceSummary | null;
}

interface OptionsProps {
  query: string;
  me: string;
  open: OpenWorkspace | null;
  onPick(href: string): void;
  /** Called with the first option whenever the options change their order. */
  onFirst(value: string): void;
}

function EntryPicture({ entry }: { entry: SwitcherEntry }) {
  if ('section' in entry) {
    const Icon = SECTION_ICONS[entry.section];
    return <Icon size={18} aria-hidden="true" />;
  }
  return <Avatar name={entry.picture.name} url={entry.picture.url} size="sm" square={entry.picture.square} />;
}

function OptionList({ items, query, onPick, onFirst }: { items: SwitcherEntry[] } & Pick<OptionsProps, 'query' | 'onPick' | 'onFirst'>) {
  const groups = switcherGroups(items, query);
  // A new query, or chats arriving after the switcher opened, put the best option first: select it.
  const order = groups.flatMap((g) => g.items.map((i) => i.id)).join('\n');
  useEffect(() => {
    onFirst(order.split('\n')[0] ?? '');
  }, [order, onFirst]);
  return (
    <>
      {groups.map((group) => (
        <CommandGroup key={group.heading} heading={group.heading}>
          {group.items.map((entry) => (
            <CommandItem key={entry.id} value={entry.id} onSelect={() => onPick(entry.href)}>
              <EntryPicture entry={entry} />
              <span className="switcher-label">{entry.label}</span>
              {entry.detail && <span className="switcher-detail">{entry.detail}</span>}
              {entry.unread > 0 && (
                <span className="badge" aria-label={`${entry.unread} unread`}>
                  {entry.unread > 99 ? '99+' : entry.unread}
                </span>
              )}
            </CommandItem>
          ))}
        </CommandGroup>
      ))}
      <CommandEmpty>Nothing matches “{query.trim()}”.</CommandEmpty>
    </>
  );
}

/** Inside a workspace: its chats and sections beside the workspaces. */
function WorkspaceOptions({ query, me, open, onPick, onFirst }: OptionsProps & { open: OpenWorkspace }) {
  const { projects } = useWorkspaces();
  const { search } = useLocation();
  const realtime = useChatRealtime();
  const scope = new URLSearchParams(search).get('scope');
  const list = useChatList({ account: me, project: shortIdOfRef(open.ref), scope, subscribe: realtime.subscribe });
  const items = useMemo(
    () => [...chatItems(list.chats ?? [], me, open.ref, search), ...sectionItems(open.ref, search), ...workspaceItems(projects, open.workspace?.id ?? null)],
    [list.chats, me, open, search, projects],
  );
  return <OptionList items={items} query={query} onPick={onPick} onFirst={onFirst} />;
}

function WorkspacesOnly({ query, onPick, onFirst }: OptionsProps) {
  const { projects } = useWorkspaces();
  const items = useMemo(() => workspaceItems(projects, null), [projects]);
  return <OptionList items={items} query={query} onPick={onPick} onFirst={onFirst} />;
}

function Hints() {
  return (
    <>
      <span>
        <kbd>↑</kbd> <kbd>↓</kbd> to move
      </span>
      <span>
        <kbd>Enter</kbd> to open
      </span>
      <span>
        <kbd>Esc</kbd> to close
      </span>
    </>
  );
}

export function QuickSwitcher({ open, onOpenChange, me, workspace }: { open: boolean; onOpenChange(open: boolean): void; me: string; workspace: OpenWorkspace | null }) {
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState('');
  const navigate = useNavigate();
  const change = (next: boolean) => {
    // Each opening starts from what is unread and recent.
    if (!next) setQuery('');
    onOpenChange(next);
  };
  const pick = (href: string) => {
    change(false);
    void navigate(href);
  };
  const props: OptionsProps = { query, me, open: workspace, onPick: pick, onFirst: setSelected };
  return (
    <CommandDialog
      open={open}
      onOpenChange={change}
      title="Search or jump to"
      placeholder="Search chats, sections and workspaces…"
      query={query}
      onQueryChange={setQuery}
      selected={selected}
      onSelectedChange={setSelected}
      footer={<Hints />}
    >
      {workspace ? <WorkspaceOptions {...props} open={workspace} /> : <WorkspacesOnly {...props} />}
    </CommandDialog>
  );
}
