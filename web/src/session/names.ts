/** How accounts are named in sentences. */

/** The first word of the name; the email's local part when there is no name. */
export function firstName(name: string, email = ''): string {
  const first = name.trim().split(/\s+/)[0];
  if (first) return first;
  return email.split('@')[0] || email;
}

/** "Name (email)", or whichever of the two is known. */
export function nameWithEmail(name: string, email: string): string {
  if (name && email) return `${name} (${email})`;
  return name || email;
}
