/**
 * Creates (or resets) the seeded sign-ins in the Auth emulator through its admin REST interface,
 * which accepts the emulator's fixed owner credential. Existing accounts are overwritten so a
 * second seed leaves the same uids, emails and password.
 */
export interface EmulatorAccount {
  uid: string;
  email: string;
  name: string;
  password: string;
}

export type EmulatorResult = { ok: true } | { ok: false; message: string };

export async function createEmulatorAccounts(emulatorHost: string, projectId: string, accounts: EmulatorAccount[]): Promise<EmulatorResult> {
  const url = `http://${emulatorHost}/identitytoolkit.googleapis.com/v1/projects/${encodeURIComponent(projectId)}/accounts:batchCreate`;
  const users = accounts.map((a) => ({ localId: a.uid, email: a.email, displayName: a.name, rawPassword: a.password, emailVerified: true }));
  let response: Response;
  try {
    response = await fetch(url, {
      method: 'POST',
      headers: { Authorization: 'Bearer owner', 'Content-Type': 'application/json' },
      body: JSON.stringify({ users, allowOverwrite: true }),
      signal: AbortSignal.timeout(10_000),
    });
  } catch {
    return { ok: false, message: `The Auth emulator at ${emulatorHost} does not answer. Start it (scripts/dev-stack does) or set MOXLIN_AUTH_EMULATOR_HOST.` };
  }
  const body = (await response.json().catch(() => null)) as { error?: unknown } | null;
  if (!response.ok) return { ok: false, message: `The Auth emulator refused the seeded accounts (HTTP ${response.status}).` };
  if (Array.isArray(body?.error) && body.error.length > 0) {
    return { ok: false, message: `The Auth emulator refused some seeded accounts: ${JSON.stringify(body.error)}.` };
  }
  return { ok: true };
}
