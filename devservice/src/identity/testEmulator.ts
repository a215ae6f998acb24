/**
 * The test run's one Auth emulator. The test runner starts it (scripts/test-emulator.mjs) in a
 * home of its own and names it by a marker file (MOXLIN_TEST_EMULATOR_MARKER) that only the runner
 * writes, so a test never takes a developer's running emulator for the run's. Test files share it
 * one after another and each starts from an emptied emulator: no accounts and no mails.
 */
import { readFileSync } from 'node:fs';
import type { EmulatorResult } from '../seed/emulatorAccounts.js';

export const TEST_EMULATOR_MARKER = 'MOXLIN_TEST_EMULATOR_MARKER';

/** What the runner writes into the marker file. */
export interface TestEmulatorMarker {
  host: string;
  /** The runner's emulator process, for the record. */
  pid: number;
}

/** The run's emulator host, or null when no runner started one; a marker that cannot be read is an error. */
export function testRunEmulator(env: NodeJS.ProcessEnv = process.env): { ok: true; host: string | null } | { ok: false; message: string } {
  const path = env[TEST_EMULATOR_MARKER];
  if (!path) return { ok: true, host: null };
  try {
    const marker = JSON.parse(readFileSync(path, 'utf8')) as Partial<TestEmulatorMarker>;
    if (typeof marker.host !== 'string' || !/^127\.0\.0\.1:[0-9]{1,5}$/.test(marker.host)) {
      return { ok: false, message: `The test run's emulator marker ${path} names no loopback host.` };
    }
    return { ok: true, host: marker.host };
  } catch (error) {
    return { ok: false, message: `The test run's emulator marker ${path} cannot be read (${(error as Error).message}); is the test runner still running?` };
  }
}

interface OobCode {
  email?: string;
  oobCode: string;
  requestType: string;
}

const KEY = 'test-run-reset';

async function emulatorCall(host: string, method: string, path: string, body?: unknown): Promise<Response> {
  return fetch(`http://${host}${path}`, {
    method,
    headers: { authorization: 'Bearer owner', ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(15_000),
  });
}

async function pendingCodes(host: string, projectId: string): Promise<OobCode[]> {
  const answer = await emulatorCall(host, 'GET', `/emulator/v1/projects/${encodeURIComponent(projectId)}/oobCodes`);
  if (!answer.ok) throw new Error(`its list of mails answered ${answer.status}`);
  return ((await answer.json()) as { oobCodes?: OobCode[] }).oobCodes ?? [];
}

/** The request that uses a code up, as the page that receives the mail would. */
function useCodeRequest(code: OobCode): { path: string; body: unknown } {
  if (code.requestType === 'EMAIL_SIGNIN') return { path: 'accounts:signInWithEmailLink', body: { email: code.email, oobCode: code.oobCode } };
  if (code.requestType === 'PASSWORD_RESET') return { path: 'accounts:resetPassword', body: { oobCode: code.oobCode, newPassword: `reset-${code.oobCode}` } };
  return { path: 'accounts:update', body: { oobCode: code.oobCode } };
}

/**
 * Empties the emulator for the next test file: every mail it holds is used up (the emulator can
 * list its mails but not delete them, and a mail of an earlier file would pass for this file's),
 * then every account is deleted. Fails with a sentence when anything is left.
 */
export async function resetEmulator(host: string, projectId: string): Promise<EmulatorResult> {
  try {
    for (const code of await pendingCodes(host, projectId)) {
      const { path, body } = useCodeRequest(code);
      // A code whose account is gone may refuse; the count below says whether anything stayed.
      await emulatorCall(host, 'POST', `/identitytoolkit.googleapis.com/v1/${path}?key=${KEY}`, body);
    }
    const left = await pendingCodes(host, projectId);
    if (left.length > 0) {
      return { ok: false, message: `The shared Auth emulator still holds ${left.length} mail(s) of an earlier test (${left.map((c) => c.requestType).join(', ')}).` };
    }
    const deleted = await emulatorCall(host, 'DELETE', `/emulator/v1/projects/${encodeURIComponent(projectId)}/accounts`);
    if (!deleted.ok) return { ok: false, message: `The shared Auth emulator did not delete its accounts (it answered ${deleted.status}).` };
    return { ok: true };
  } catch (error) {
    return { ok: false, message: `The shared Auth emulator at ${host} could not be emptied: ${(error as Error).message}.` };
  }
}
