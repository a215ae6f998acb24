/** The workspace fields the application shell relies on (from `GET /projects`). */
export interface WorkspaceSpace {
  id: string;
  name?: string;
}

export interface WorkspaceSummary {
  id: string;
  short_id: string;
  name: string;
  unread_count?: number;
  /** False when the user may see only some of the workspace's Spaces. */
  main_access?: boolean;
  sub_projects?: WorkspaceSpace[];
  deleted_at?: string | null;
}
