/**
 * Who is online in which workspace: a user counts as online there while at least one of their
 * connections is signed in and may see the workspace.
 */
export class Presence {
  private readonly online = new Map<string, Map<string, number>>();

  /** Counts one more connection of the user; answers the workspaces where they just came online. */
  add(userId: string, workspaces: Iterable<string>): string[] {
    const arrived: string[] = [];
    for (const workspace of workspaces) {
      const users = this.online.get(workspace) ?? new Map<string, number>();
      const count = users.get(userId) ?? 0;
      users.set(userId, count + 1);
      this.online.set(workspace, users);
      if (count === 0) arrived.push(workspace);
    }
    return arrived;
  }

  /** Counts one connection fewer; answers the workspaces where the user is now offline. */
  remove(userId: string, workspaces: Iterable<string>): string[] {
    const left: string[] = [];
    for (const workspace of workspaces) {
      const users = this.online.get(workspace);
      const count = users?.get(userId) ?? 0;
      if (!users || count === 0) continue;
      if (count > 1) users.set(userId, count - 1);
      else {
        users.delete(userId);
        left.push(workspace);
        if (users.size === 0) this.online.delete(workspace);
      }
    }
    return left;
  }

  usersIn(workspace: string): string[] {
    return [...(this.online.get(workspace)?.keys() ?? [])];
  }
}
