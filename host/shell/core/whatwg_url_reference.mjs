// Reads a JSON array of address texts (file named by the first argument) and prints, as a JSON
// array in the same order, how the WHATWG URL reference implementation reads each one:
// {"href", "origin"}, or {"failure": true} when it is not an absolute URL. The host's URL tests
// compare their own parser with it.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

// The web application's test dependencies carry the reference implementation.
const require = createRequire(new URL('../../../web/package.json', import.meta.url));
let whatwg;
try {
  whatwg = require('whatwg-url');
} catch {
  process.stderr.write('whatwg-url is not installed in web/node_modules; run scripts/setup first.\n');
  process.exit(2);
}

const inputs = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const readings = inputs.map((input) => {
  const record = whatwg.parseURL(input);
  if (record === null) return { failure: true };
  return { href: whatwg.serializeURL(record), origin: whatwg.serializeURLOrigin(record) };
});
process.stdout.write(JSON.stringify(readings));
