import { describe, expect, it } from 'vitest';
import type { Mail } from './mailbox.js';
import { mailPage } from './mailPage.js';

const mail = (over: Partial<Mail>): Mail => ({
  recipient: 'ada@moxlin.test',
  new_email: null,
  kind: 'Sign-in link',
  request_type: 'EMAIL_SIGNIN',
  seen_at: '2025-01-02T03:04:05.678Z',
  link: 'http://127.0.0.1:9099/emulator/action?mode=signIn&oobCode=abc',
  used: false,
  ...over,
});

describe('the dev mailbox page', () => {
  it.each([
    ['markup in the recipient', { recipient: '<img src=x onerror=alert(1)>@x.test' }, '<img', '&lt;img src=x onerror=alert(1)&gt;@x.test'],
    ['a quote that would end the link attribute', { link: 'http://127.0.0.1:9099/a?x="><script>alert(1)</script>' }, '<script>', 'href="http://127.0.0.1:9099/a?x=%22%3E%3Cscript%3Ealert(1)%3C/script%3E"'],
    ['a script address as the link', { link: 'javascript:alert(1)' }, 'href="javascript', '<code>javascript:alert(1)</code>'],
    ['markup in the kind of an unknown mail', { kind: '<b>NEW_KIND</b>' }, '<b>', '&lt;b&gt;NEW_KIND&lt;/b&gt;'],
    ['markup in an email change', { new_email: '"x"<y>@z.test' }, '<y>', '&quot;x&quot;&lt;y&gt;@z.test'],
  ])('escapes %s', (_case, over, absent, present) => {
    const page = mailPage([mail(over)]);
    expect(page).not.toContain(absent);
    expect(page).toContain(present);
  });

  it('escapes the problem sentence and says when there is no mail', () => {
    const page = mailPage([], 'The <emulator> is away.');
    expect(page).toContain('The &lt;emulator&gt; is away.');
    expect(page).toContain('No mail yet.');
  });

  it('marks a used mail and shows the time in UTC', () => {
    const page = mailPage([mail({ used: true })]);
    expect(page).toContain('<tr class="was-used">');
    expect(page).toContain('2025-01-02 03:04:05 UTC');
  });
});
