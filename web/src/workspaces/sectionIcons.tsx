/** The icon of each workspace section, kept apart from the section list so rules need no React. */
import { Bot, Clock, FolderClosed, House, ListChecks, MessagesSquare, Presentation, Video, type LucideIcon } from 'lucide-react';
import type { SectionId } from './sections';

export const SECTION_ICONS: Record<SectionId, LucideIcon> = {
  home: House,
  chat: MessagesSquare,
  tasks: ListChecks,
  meetings: Video,
  boards: Presentation,
  files: FolderClosed,
  time: Clock,
  agents: Bot,
};
