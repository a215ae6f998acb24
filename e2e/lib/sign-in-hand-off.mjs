// What the client hands the default browser for a sign-in: not the sign-in address itself (it
// carries the state token, and every user can read every command line) but a forwarding page of
// the user's own that sends the browser on to it. The launcher passes the page to the browser as
// a path or as a file address; tests open it in their browser exactly as handed, as a browser
// would.
import { readFileSync } from 'node:fs';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { waitFor } from './host.mjs';

const FORWARD = /<meta http-equiv="refresh" content="0;url=([^"]*)">/;

function unescapeHtml(text) {
  return text.replace(/&(amp|lt|gt|quot|#39);/g, (_, name) => ({ amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[name]);
}

/** The page handed to the browser as a file path, and the address it forwards to. */
export function readHandOff(handed) {
  const path = handed.startsWith('file:') ? fileURLToPath(handed) : handed;
  const match = FORWARD.exec(readFileSync(path, 'utf8'));
  if (!match) throw new Error(`${handed} is not a forwarding page`);
  return { path, page: pathToFileURL(path).href, address: unescapeHtml(match[1]) };
}

/** The sign-in the client handed to the user's default browser after `count` earlier hand-offs. */
export async function handedSignIn(host, count) {
  const handed = await waitFor('the sign-in page handed to the default browser', () => host.openedUrls()[count]);
  return { handed, ...readHandOff(handed) };
}
