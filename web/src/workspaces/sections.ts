/**
 * The sections of a workspace as its navigation shows them: the route segment under
 * `/p/<ref>/`, the label, and the letter of the "G then letter" shortcut. The sidebar, the
 * section shortcuts and the quick switcher all read this one list.
 */
export type SectionId = 'home' | 'chat' | 'tasks' | 'meetings' | 'boards' | 'files' | 'time' | 'agents';

export interface WorkspaceSection {
  id: SectionId;
  label: string;
  /** The route under `/p/<ref>/` the section opens. */
  path: string;
  /** Route segments (the first after the reference) that belong to this section. */
  segments: readonly string[];
  /** The key pressed after G to open the section. */
  key: string;
}

export const WORKSPACE_SECTIONS: readonly WorkspaceSection[] = [
  { id: 'home', label: 'Home', path: 'home', segments: ['home'], key: 'h' },
  { id: 'chat', label: 'Chat', path: 'chat', segments: ['chat'], key: 'c' },
  { id: 'tasks', label: 'Tasks', path: 'tasks', segments: ['tasks'], key: 't' },
  { id: 'meetings', label: 'Meetings', path: 'meetings', segments: ['meetings'], key: 'm' },
  { id: 'boards', label: 'Boards', path: 'board', segments: ['board'], key: 'b' },
  { id: 'files', label: 'Files', path: 'files', segments: ['files'], key: 'f' },
  { id: 'time', label: 'Time', path: 'time', segments: ['time'], key: 'i' },
  // Agents have no list page of their own: the section opens on adding one, and each agent's
  // page lives beside it under `agents/`.
  { id: 'agents', label: 'Agents', path: 'agents/new', segments: ['agents'], key: 'a' },
];

/** The section a workspace path is in (`/p/<ref>/<segment>/...`), or null outside the sections. */
export function sectionOfPath(pathname: string): SectionId | null {
  const [, p, ref, segment] = pathname.split('/');
  if (p !== 'p' || !ref || !segment) return null;
  return WORKSPACE_SECTIONS.find((s) => s.segments.includes(segment))?.id ?? null;
}

/**
 * The address of a section, keeping a Space scope: members limited to one Space stay inside it
 * (the layout would otherwise redirect them there after a step through the wrong address).
 */
export function sectionHref(ref: string, section: WorkspaceSection, search: string): string {
  return `/p/${ref}/${section.path}${scopeQuery(search)}`;
}

/** `?scope=<space>` of a query string, or "" when it names no Space: what links inside a workspace keep. */
export function scopeQuery(search: string): string {
  const scope = new URLSearchParams(search).get('scope');
  return scope ? `?scope=${encodeURIComponent(scope)}` : '';
}
