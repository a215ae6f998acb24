// Lint rules, including the application's import boundaries: only src/bridge/ reaches the
// desktop host, and only src/service/ (and the store workers) reach the service.
import globals from 'globals';
import tseslint from 'typescript-eslint';

const HOST_GLOBALS = ['__MOXLIN_IPC__', '__MOXLIN_DESKTOP__'];
const HOST_MESSAGE = 'Only src/bridge/ may reach the desktop host; use the bridge modules.';
const SERVICE_MESSAGE = 'Only src/service/ and the store workers may call the service; use a src/service/ operation.';

const hostGlobalRules = HOST_GLOBALS.flatMap((name) => [
  { name, message: HOST_MESSAGE },
]);
const hostPropertyRules = HOST_GLOBALS.flatMap((property) =>
  ['window', 'globalThis', 'self'].map((object) => ({ object, property, message: HOST_MESSAGE })),
);

export const boundaryRules = {
  // The shell's own interface modules are the bridge's business.
  'no-restricted-imports': [
    'error',
    {
      patterns: [
        { group: ['**/bridge/shell', '**/bridge/shell/*'], message: HOST_MESSAGE },
        { group: ['**/service/client', '**/service/client.ts'], message: SERVICE_MESSAGE },
      ],
    },
  ],
  'no-restricted-globals': [
    'error',
    ...hostGlobalRules,
    { name: 'fetch', message: SERVICE_MESSAGE },
    { name: 'XMLHttpRequest', message: SERVICE_MESSAGE },
  ],
  'no-restricted-properties': [
    'error',
    ...hostPropertyRules,
    ...['window', 'globalThis', 'self'].map((object) => ({ object, property: 'fetch', message: SERVICE_MESSAGE })),
  ],
  'no-restricted-syntax': [
    'error',
    { selector: "MemberExpression[property.name='apiOrigin']", message: SERVICE_MESSAGE },
  ],
};

// The direction of imports. The entry module's assembly (`boot/`) sits on top and may import
// anything; features sit below it; the lower layers serve every feature and import none of them.
// Tests and the test harness are exempt: they assemble pages the way boot/ does.
export const LOWER_LAYERS = ['ui', 'config', 'bridge', 'service', 'stores', 'realtime', 'session', 'workspaces', 'flash', 'screens'];
export const FEATURES = ['conversations', 'workspaceHome', 'calls', 'meetings', 'tasks', 'signin'];
const BOOT_MESSAGE = 'boot/ only assembles the application: nothing below it may import it.';
const FEATURE_MESSAGE = 'A lower layer may not import a feature; move what both need into a lower layer.';
// Import paths are relative; `(../)+name` is a sibling folder of src/ from any depth.
const upTo = (names) => `^(\\.\\./)+(${names.join('|')})(/|$)`;
const BOOT_PATTERN = { regex: upTo(['boot']), message: BOOT_MESSAGE };
const FEATURE_PATTERN = { regex: upTo(FEATURES), message: FEATURE_MESSAGE };

const restrictImports = (patterns) => ['error', { patterns }];
const below = (folders) => folders.map((folder) => `src/${folder}/**`);
const TESTS = ['src/**/*.test.{ts,tsx}', 'src/**/testing/**'];
const HOST_AND_SERVICE_PATTERNS = boundaryRules['no-restricted-imports'][1].patterns;

export default tseslint.config(
  { ignores: ['dist-desktop/**', 'node_modules/**', 'public/**'] },
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    rules: {
      ...boundaryRules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    // The design system is the bottom layer of the screens: it draws, and knows nothing of the
    // application's sessions, service, stores, host or pages.
    files: ['src/ui/**'],
    ignores: ['src/ui/**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            ...boundaryRules['no-restricted-imports'][1].patterns,
            {
              group: ['../*', '!../ui', '!../ui/*'],
              message: 'src/ui/ draws only: it may not import application modules.',
            },
          ],
        },
      ],
    },
  },
  {
    // Features build on the lower layers and never on the assembly above them.
    files: below(FEATURES),
    ignores: TESTS,
    rules: { 'no-restricted-imports': restrictImports([...HOST_AND_SERVICE_PATTERNS, BOOT_PATTERN]) },
  },
  {
    files: below(LOWER_LAYERS.filter((layer) => layer !== 'ui')),
    ignores: TESTS,
    rules: { 'no-restricted-imports': restrictImports([...HOST_AND_SERVICE_PATTERNS, BOOT_PATTERN, FEATURE_PATTERN]) },
  },
  {
    // The bridge is where the host is reached; the service and stores are where the service is.
    files: ['src/bridge/**'],
    ignores: TESTS,
    rules: { 'no-restricted-imports': restrictImports([BOOT_PATTERN, FEATURE_PATTERN]), 'no-restricted-globals': 'off', 'no-restricted-properties': 'off' },
  },
  {
    files: ['src/service/**', 'src/stores/**'],
    ignores: TESTS,
    rules: {
      'no-restricted-imports': restrictImports([BOOT_PATTERN, FEATURE_PATTERN]),
      'no-restricted-globals': 'off',
      'no-restricted-properties': 'off',
      'no-restricted-syntax': 'off',
    },
  },
  {
    // The new-version check reads the entry document of its own origin, not the service.
    files: ['src/boot/newVersion.ts'],
    rules: { 'no-restricted-globals': ['error', ...hostGlobalRules] },
  },
  {
    // Tests stand in for the host and the service.
    files: ['src/**/*.test.{ts,tsx}', 'src/**/testing/**', 'src/config/**'],
    rules: { 'no-restricted-imports': 'off', 'no-restricted-globals': 'off', 'no-restricted-properties': 'off', 'no-restricted-syntax': 'off' },
  },
  {
    files: ['*.config.{js,ts}'],
    languageOptions: { globals: globals.node },
  },
);
