// The built entry document: its order, what the host relies on surviving the bundler (the style
// nonce placeholder it fills per response, the inline scripts it hashes), the origins written in
// from the build settings, and the two inline guards run on their own.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { JSDOM } from 'jsdom';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const WEB_ROOT = new URL('..', import.meta.url).pathname;
const PUBLIC_SITE = 'https://moxlin.test';
const WEB_APP = 'https://app.moxlin.test';
let outDir = '';
let builtHtml = '';

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'moxlin-entry-'));
  // Settings reach the build through Vite's environment, as a deployment's would.
  process.env.VITE_MOXLIN_PUBLIC_SITE_ORIGIN = PUBLIC_SITE;
  process.env.VITE_MOXLIN_WEB_APP_ORIGIN = `${WEB_APP}/`;
  // The test runner sets NODE_ENV=test, which would bundle React's development build.
  const runnerEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({ root: WEB_ROOT, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  } finally {
    delete process.env.VITE_MOXLIN_PUBLIC_SITE_ORIGIN;
    delete process.env.VITE_MOXLIN_WEB_APP_ORIGIN;
    process.env.NODE_ENV = runnerEnv;
  }
  builtHtml = readFileSync(join(outDir, 'index.html'), 'utf8');
}, 120_000);

afterAll(() => {
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

const parse = (html: string) => new JSDOM(html).window.document;

const inlineScripts = (doc: Document) =>
  Array.from(doc.querySelectorAll('script:not([src])')).map((script) => script.textContent ?? '');

/** Each element of the head, named by what it is. */
function headOutline(doc: Document): string[] {
  return Array.from(doc.head.children).map((e) => {
    const name = e.getAttribute('name') ?? e.getAttribute('rel') ?? (e.hasAttribute('charset') ? 'charset' : '');
    const src = (e.getAttribute('src') ?? e.getAttribute('href') ?? '').replace(/-[A-Za-z0-9_-]{8}\.(js|css)$/, '.$1');
    return [e.tagName.toLowerCase(), name, src, e.getAttribute('type') === 'module' ? 'module' : '', e.getAttribute('src') || e.tagName !== 'SCRIPT' ? '' : 'inline']
      .filter(Boolean)
      .join(' ');
  });
}

describe('the built entry document', () => {
  it('has the head in the order the host and the page rely on, and only div#root in the body', () => {
    const doc = parse(builtHtml);
    expect(headOutline(doc)).toEqual([
      'meta charset',
      'script inline',
      'meta viewport',
      'meta theme-color',
      'script /appearance.js',
      'link manifest /manifest.webmanifest',
      'link icon /favicon.svg',
      'title',
      'meta description',
      'script inline',
      'style',
      'script /assets/index.js module',
      'link modulepreload /assets/jsx-runtime.js',
      'link modulepreload /assets/runtime.js',
      'link stylesheet /assets/index.css',
    ]);
    expect(doc.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe('width=device-width, initial-scale=1, viewport-fit=cover');
    expect(doc.querySelector('meta[name="theme-color"]')?.getAttribute('content')).toBe('#FAFAF8');
    expect(Array.from(doc.body.children).map((e) => `${e.tagName}#${e.id}`)).toEqual(['DIV#root']);
  });

  it('keeps the style nonce placeholder with the landing rule', () => {
    const style = parse(builtHtml).querySelector('style');
    expect(style?.getAttribute('nonce')).toBe('__MOXLIN_STYLE_NONCE__');
    expect(style?.textContent).toContain('html.has-session .landing-root');
  });

  it('keeps the inline scripts exactly as written, with the configured origins filled in', () => {
    const source = inlineScripts(parse(readFileSync(join(WEB_ROOT, 'index.html'), 'utf8'))).map((s) =>
      s.replaceAll('__MOXLIN_PUBLIC_SITE_ORIGIN__', PUBLIC_SITE).replaceAll('__MOXLIN_WEB_APP_ORIGIN__', WEB_APP),
    );
    expect(inlineScripts(parse(builtHtml))).toEqual(source);
  });

  it('ships the manifest', () => {
    expect(JSON.parse(readFileSync(join(outDir, 'manifest.webmanifest'), 'utf8'))).toEqual({
      name: 'Moxlin',
      short_name: 'moxlin',
      start_url: '/',
      display: 'standalone',
      background_color: '#FAFAF8',
      theme_color: '#FAFAF8',
      icons: [{ src: '/favicon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' }],
    });
  });
});

interface PageSetup {
  session?: boolean;
  bridge?: boolean;
  blockedStorage?: boolean;
}

/** Runs one of the built inline scripts in a fresh page at `url`; returns the root element. */
function runInline(index: number, url: string, { session, bridge, blockedStorage }: PageSetup = {}) {
  const dom = new JSDOM('<!doctype html><html><head></head><body></body></html>', { url, runScripts: 'outside-only' });
  if (session) dom.window.localStorage.setItem('moxlin.session.2', 'uid-2');
  if (bridge) Object.assign(dom.window, { __MOXLIN_IPC__: {} });
  if (blockedStorage) {
    Object.defineProperty(dom.window, 'localStorage', {
      get() {
        throw new dom.window.DOMException('Storage is disabled.', 'SecurityError');
      },
    });
  }
  dom.window.eval(inlineScripts(parse(builtHtml))[index]!);
  return dom.window.document.documentElement;
}

describe('analytics guard', () => {
  it.each<[string, PageSetup, boolean]>([
    [`${PUBLIC_SITE}/`, {}, true],
    [`${PUBLIC_SITE}/pricing/`, { session: true }, true],
    [`${PUBLIC_SITE}/p/1a2b3c4d`, {}, false],
    [`${WEB_APP}/`, {}, true],
    [`${WEB_APP}/signin`, {}, true],
    [`${WEB_APP}/signin`, { session: true }, false],
    [`${WEB_APP}/pricing`, {}, false],
    [`${WEB_APP}/`, { bridge: true }, false],
    ['https://moxlin.test:8443/', {}, false],
    ['http://moxlin.test/', {}, false],
    [`${WEB_APP}/`, { blockedStorage: true }, false],
  ])('%s with %j: allowed %s', (url, setup, allowed) => {
    expect(runInline(0, url, setup).getAttribute('data-analytics') === 'allowed').toBe(allowed);
  });
});

describe('landing guard', () => {
  it.each<[string, PageSetup, boolean]>([
    ['/', {}, false],
    ['/', { session: true }, true],
    ['/terms/', {}, false],
    ['/privacy', { session: true }, false],
    ['/signin', {}, true],
    ['/p/1a2b3c4d-team/chat', {}, true],
    ['/signin', { blockedStorage: true }, true],
    ['/', { blockedStorage: true }, false],
  ])('path %s with %j: has-session %s', (path, setup, expected) => {
    expect(runInline(1, `http://app.localhost${path}`, setup).classList.contains('has-session')).toBe(expected);
  });

  it('counts the identity provider key as a session', () => {
    const dom = new JSDOM('', { url: 'http://app.localhost/', runScripts: 'outside-only' });
    dom.window.localStorage.setItem('firebase:authUser:key:[DEFAULT]', '{}');
    dom.window.eval(inlineScripts(parse(builtHtml))[1]!);
    expect(dom.window.document.documentElement.classList.contains('has-session')).toBe(true);
  });
});
