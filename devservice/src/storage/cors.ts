import type { IncomingHttpHeaders } from 'node:http';

// Browser-mode pages send pieces straight to storage from another origin, so the storage
// answers CORS for the origins the web app is served from. Unknown origins get no grant.

export const DEFAULT_ALLOWED_ORIGINS: readonly string[] = [
  'http://127.0.0.1:5180',
  'http://localhost:5180',
  'app://localhost',
  'http://app.localhost',
];

function allowedOrigin(headers: IncomingHttpHeaders, allowed: readonly string[]): string | null {
  const origin = headers.origin;
  return typeof origin === 'string' && allowed.includes(origin) ? origin : null;
}

/** Headers for an actual request; empty apart from Vary when the origin is not allowed. */
export function corsHeaders(headers: IncomingHttpHeaders, allowed: readonly string[]): Record<string, string> {
  const origin = allowedOrigin(headers, allowed);
  if (!origin) return { Vary: 'Origin' };
  return { Vary: 'Origin', 'Access-Control-Allow-Origin': origin, 'Access-Control-Expose-Headers': 'Range' };
}

/** Headers answering a preflight, or null when the origin is not allowed. */
export function preflightHeaders(headers: IncomingHttpHeaders, allowed: readonly string[]): Record<string, string> | null {
  if (!allowedOrigin(headers, allowed)) return null;
  return {
    ...corsHeaders(headers, allowed),
    'Access-Control-Allow-Methods': 'PUT',
    'Access-Control-Allow-Headers': 'Content-Range, Content-Type',
    'Access-Control-Max-Age': '600',
  };
}
