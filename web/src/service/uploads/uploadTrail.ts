/** Upload outcomes on the diagnostic trail (source `upload`). */
import { elapsedMs } from '../diagnostics/callDiagnostics';
import { currentScreenContext, type ScreenContext } from '../diagnostics/screenContext';
import { diagnosticTrail, type DiagnosticTrail } from '../diagnostics/trail';
import { signedInUid } from '../sessionAccess';

export type UploadOperation = 'file_chunk' | 'file_resume';

export interface UploadOutcome {
  status?: number;
  code?: string;
  retryCount: number;
}

export type UploadRecorder = (operation: UploadOperation, outcome: string, details: UploadOutcome) => void;

const MIB = 1_048_576;

export function sizeBucket(bytes: number): string {
  const mib = bytes / MIB;
  if (mib < 1) return 'under_1mb';
  if (mib < 10) return '1_to_10mb';
  if (mib < 100) return '10_to_100mb';
  return '100mb_plus';
}

export const MAX_RECORDED_RETRIES = 100;

export interface UploadTrailDeps {
  trail?: DiagnosticTrail;
  now?: () => number;
  uid?: () => string | null;
  screen?: () => ScreenContext;
}

/** A recorder for one upload of `size` bytes; records nothing when nobody is signed in. */
export function startUploadTrail(size: number, deps: UploadTrailDeps = {}): UploadRecorder {
  const { trail = diagnosticTrail, now = Date.now, uid = signedInUid, screen = currentScreenContext } = deps;
  const user = uid();
  if (!user) return () => undefined;
  const context = screen();
  const started = now();
  const bucket = sizeBucket(size);
  return (operation, outcome, { status, code, retryCount }) => {
    if (uid() !== user) return;
    trail.add(user, context, {
      source: 'upload',
      operation,
      outcome,
      elapsed_ms: elapsedMs(started, now()),
      retry_count: Math.min(retryCount, MAX_RECORDED_RETRIES),
      size_bucket: bucket,
      ...(status !== undefined && status >= 100 && status <= 599 ? { status } : {}),
      ...(code !== undefined ? { code } : {}),
    });
  };
}
