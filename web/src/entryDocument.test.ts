// The built entry document: what the host relies on must survive the bundler (the style nonce
// placeholder it fills per response, the inline script it hashes), and the inline script hides
// the landing page on the right paths.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { JSDOM } from 'jsdom';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const WEB_ROOT = new URL('..', import.meta.url).pathname;
let outDir = '';
let builtHtml = '';

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'moxlin-entry-'));
  await build({ root: WEB_ROOT, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  builtHtml = readFileSync(join(outDir, 'index.html'), 'utf8');
}, 60_000);

afterAll(() => {
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

function parse(html: string) {
  return new JSDOM(html).window.document;
}

const inlineScripts = (doc: Document) =>
  Array.from(doc.querySelectorAll('script:not([src])')).map((script) => script.textContent ?? '');

describe('the built entry document', () => {
  it('keeps the style nonce placeholder and the landing rule', () => {
    const style = parse(builtHtml).querySelector('style');
    expect(style?.getAttribute('nonce')).toBe('__MOXLIN_STYLE_NONCE__');
    expect(style?.textContent).toContain('html.has-session .landing-root');
  });

  it('keeps the inline script exactly as written', () => {
    const source = parse(readFileSync(join(WEB_ROOT, 'index.html'), 'utf8'));
    const built = inlineScripts(parse(builtHtml));
    expect(built).toEqual(inlineScripts(source));
    expect(built).toHaveLength(1);
  });

  it('loads the appearance script, then a hashed module, and holds only div#root in the body', () => {
    const doc = parse(builtHtml);
    expect(doc.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe(
      'width=device-width, initial-scale=1, viewport-fit=cover',
    );
    expect(doc.querySelector('meta[name="theme-color"]')?.getAttribute('content')).toBe('#FAFAF8');
    const scripts = Array.from(doc.querySelectorAll('script[src]'));
    expect(scripts.map((s) => s.getAttribute('src'))).toEqual([
      '/appearance.js',
      expect.stringMatching(/^\/assets\/index-[A-Za-z0-9_-]+\.js$/),
    ]);
    expect(scripts[1]?.getAttribute('type')).toBe('module');
    expect(Array.from(doc.body.children).map((e) => `${e.tagName}#${e.id}`)).toEqual(['DIV#root']);
  });
});

describe('landing guard', () => {
  it.each([
    ['/', false, false],
    ['/', true, true],
    ['/terms/', false, false],
    ['/privacy', true, false],
    ['/signin', false, true],
    ['/p/1a2b3c4d-team/chat', false, true],
  ])('path %s with a stored session %s: has-session %s', (path, session, expected) => {
    const dom = new JSDOM('<!doctype html><html><head></head><body></body></html>', {
      url: `http://app.localhost${path}`,
      runScripts: 'outside-only',
    });
    if (session) dom.window.localStorage.setItem('moxlin.session', '{"uid":"u1"}');
    dom.window.eval(inlineScripts(parse(builtHtml))[0]!);
    expect(dom.window.document.documentElement.classList.contains('has-session')).toBe(expected);
  });

  it('counts the identity provider key as a session and survives storage that throws', () => {
    const dom = new JSDOM('', { url: 'http://app.localhost/', runScripts: 'outside-only' });
    dom.window.localStorage.setItem('firebase:authUser:key:[DEFAULT]', '{}');
    dom.window.eval(inlineScripts(parse(builtHtml))[0]!);
    expect(dom.window.document.documentElement.classList.contains('has-session')).toBe(true);

    const blocked = new JSDOM('', { url: 'http://app.localhost/signin', runScripts: 'outside-only' });
    Object.defineProperty(blocked.window, 'localStorage', {
      get() {
        throw new blocked.window.DOMException('Storage is disabled.', 'SecurityError');
      },
    });
    expect(() => blocked.window.localStorage).toThrow('Storage is disabled.');
    expect(() => blocked.window.eval(inlineScripts(parse(builtHtml))[0]!)).not.toThrow();
    expect(blocked.window.document.documentElement.classList.contains('has-session')).toBe(true);
  });
});
