/**
 * The dev mailbox as a page: one plain HTML document, no script, every value escaped. Links are
 * clickable only when they are http(s) addresses; anything else is shown as text.
 */
import type { Mail } from './mailbox.js';

const ENTITIES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export const escapeHtml = (text: string): string => text.replace(/[&<>"']/g, (c) => ENTITIES[c]!);

/** The page's security policy: no script, no frames, no forms; only its own inline styles. */
export const MAIL_PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

function webAddress(link: string): string | null {
  if (!URL.canParse(link)) return null;
  const url = new URL(link);
  return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
}

function linkCell(link: string): string {
  const address = webAddress(link);
  if (address === null) return `<code>${escapeHtml(link)}</code>`;
  return `<a href="${escapeHtml(address)}" rel="noreferrer">${escapeHtml(link)}</a>`;
}

function row(mail: Mail): string {
  const to = mail.new_email ? `${mail.recipient} → ${mail.new_email}` : mail.recipient;
  const used = mail.used ? ' <span class="used">used</span>' : '';
  return `<tr${mail.used ? ' class="was-used"' : ''}>
  <td>${escapeHtml(to)}</td>
  <td class="nowrap">${escapeHtml(mail.kind)}${used}</td>
  <td class="nowrap"><time datetime="${escapeHtml(mail.seen_at)}">${escapeHtml(mail.seen_at.replace('T', ' ').replace(/\.\d+Z$/, ' UTC'))}</time></td>
  <td class="link">${linkCell(mail.link)}</td>
</tr>`;
}

const STYLE = `
:root { color-scheme: light dark; --fg: #1d1d1f; --bg: #fbfbfd; --muted: #6e6e73; --line: #d2d2d7; --accent: #0a58ca; }
@media (prefers-color-scheme: dark) { :root { --fg: #f5f5f7; --bg: #161618; --muted: #a1a1a6; --line: #3a3a3c; --accent: #6ea8fe; } }
body { margin: 0; padding: 2rem; font: 15px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: var(--fg); background: var(--bg); }
main { max-width: 70rem; margin: 0 auto; }
h1 { font-size: 1.5rem; margin: 0 0 .25rem; }
p { color: var(--muted); margin: 0 0 1.5rem; }
a { color: var(--accent); }
table { width: 100%; border-collapse: collapse; }
th, td { text-align: left; vertical-align: top; padding: .5rem .75rem .5rem 0; border-bottom: 1px solid var(--line); }
th { font-weight: 600; color: var(--muted); }
td.nowrap { white-space: nowrap; }
td.link { word-break: break-all; font-size: .85rem; }
tr.was-used td { color: var(--muted); }
.used { font-size: .75rem; border: 1px solid var(--line); border-radius: .5rem; padding: 0 .4rem; margin-left: .25rem; }
.problem { color: #c0392b; }
`;

/**
 * The whole page. `problem` is a sentence shown above the list when the emulator could not be
 * read this time (what was read before is still listed).
 */
export function mailPage(mails: readonly Mail[], problem: string | null = null): string {
  const body =
    mails.length === 0
      ? '<p>No mail yet. Ask for a sign-in link on the sign-in page, then reload this page.</p>'
      : `<table>
<thead><tr><th>To</th><th>Kind</th><th>Time</th><th>Link</th></tr></thead>
<tbody>
${mails.map(row).join('\n')}
</tbody>
</table>`;
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="no-referrer">
<title>Dev mailbox</title>
<style>${STYLE}</style>
</head>
<body>
<main>
<h1>Dev mailbox</h1>
<p>What the Auth emulator would have emailed, newest first. It sends nothing: open a link here instead. <a href="">Reload</a></p>
${problem ? `<p class="problem" role="alert">${escapeHtml(problem)}</p>` : ''}
${body}
</main>
</body>
</html>
`;
}
