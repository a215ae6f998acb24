// The import boundaries hold in the sources, and the lint rules that keep them do catch a
// module that reaches the host or the service from the wrong place, or imports against the
// direction of the layers (boot/ on top, features below it, the lower layers at the bottom).
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

const WEB_ROOT = new URL('..', import.meta.url).pathname;
const eslint = new ESLint({ cwd: WEB_ROOT });

const BOUNDARY_RULES = new Set(['no-restricted-imports', 'no-restricted-globals', 'no-restricted-properties', 'no-restricted-syntax']);

async function boundaryFindings(code: string, file: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: `${WEB_ROOT}${file}` });
  return (result?.messages ?? []).filter((m) => BOUNDARY_RULES.has(m.ruleId ?? '')).map((m) => `${m.line}:${m.ruleId}`);
}

describe('import boundaries', () => {
  it('hold across the application sources, with no lint errors at all', async () => {
    const results = await eslint.lintFiles(['src']);
    const errors = results.flatMap((r) => r.messages.filter((m) => m.severity === 2).map((m) => `${r.filePath}:${m.line} ${m.message}`));
    expect(errors).toEqual([]);
  }, 60_000);

  const violations = [
    "import { invoke } from '../bridge/shell/core';",
    "import { serviceRequest } from '../service/client';",
    "export const a = () => fetch('/api/v1/me');",
    'export const b = () => window.__MOXLIN_IPC__;',
    'export const c = () => globalThis.__MOXLIN_DESKTOP__;',
    "import { config } from '../config';\nexport const d = config.apiOrigin;",
  ].join('\n');

  it('report a page module that reaches the host or the service itself', async () => {
    expect(await boundaryFindings(violations, 'src/boot/offender.ts')).toEqual([
      '1:no-restricted-imports',
      '2:no-restricted-imports',
      '3:no-restricted-globals',
      '4:no-restricted-properties',
      '5:no-restricted-properties',
      '7:no-restricted-syntax',
    ]);
  });

  it('keep the design system free of application modules', async () => {
    expect(await boundaryFindings("import { useSession } from '../session/SessionProvider';", 'src/ui/x.tsx')).toEqual(['1:no-restricted-imports']);
    expect(await boundaryFindings("import { Avatar } from './Avatar';\nimport { X } from 'lucide-react';", 'src/ui/x.tsx')).toEqual([]);
  });

  // Each case: the importing file, what it imports, and whether the direction rules refuse it.
  const directions: [file: string, from: string, refused: boolean][] = [
    ['src/session/x.ts', '../boot/routes', true],
    ['src/stores/sync/x.ts', '../../boot/PageHost', true],
    ['src/bridge/contextMenu/x.tsx', '../../boot/App', true],
    ['src/service/x.ts', '../conversations/ChatTab', true],
    ['src/realtime/x.ts', '../signin/SignInPage', true],
    ['src/workspaces/x.tsx', '../workspaceHome/WorkspaceHome', true],
    ['src/flash/x.tsx', '../tasks/TimeTrackingProvider', true],
    ['src/screens/x.tsx', '../calls/LiveCallProvider', true],
    ['src/conversations/x.tsx', '../boot/navigation/KeyCaps', true],
    ['src/signin/x.tsx', '../boot', true],
    ['src/workspaceHome/x.tsx', '../conversations/useChatList', false],
    ['src/conversations/x.tsx', '../workspaces/workspaceRef', false],
    ['src/session/x.ts', '../flash/FlashProvider', false],
    ['src/stores/view/x.ts', '../../service/ids', false],
    // A folder that only begins like a feature's name is another folder.
    ['src/service/x.ts', './conversationCalls', false],
    ['src/boot/x.tsx', '../conversations/ChatTab', false],
    ['src/boot/frames/x.tsx', '../../workspaces/sections', false],
    // Tests assemble pages as boot/ does.
    ['src/session/x.test.tsx', '../boot/routes', false],
  ];

  it.each(directions)('%s importing %s: refused %s', async (file, from, refused) => {
    expect(await boundaryFindings(`import { thing } from '${from}';\nexport const used = thing;`, file)).toEqual(refused ? ['1:no-restricted-imports'] : []);
  });

  it('let the bridge reach the host and the service reach the network', async () => {
    expect(await boundaryFindings("import { invoke } from './shell/core';\nexport const b = () => window.__MOXLIN_IPC__;", 'src/bridge/x.ts')).toEqual([]);
    expect(await boundaryFindings("import { config } from '../config';\nexport const a = () => fetch(config.apiOrigin);", 'src/service/x.ts')).toEqual([]);
  });
});
