/**
 * The desktop hand-off's return: the service's answer and the host's state token, posted as a
 * form to the host's loopback callback (a top-level navigation, so the host's return page shows).
 */

/** Every plain field of the answer, then `state` (the page's own value wins over the answer's). */
export function returnFormFields(answer: Record<string, unknown> | undefined, state: string): [string, string][] {
  const fields: [string, string][] = [];
  for (const [name, value] of Object.entries(answer ?? {})) {
    if (name === 'state') continue;
    if (typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean') fields.push([name, String(value)]);
  }
  fields.push(['state', state]);
  return fields;
}

export function postToCallback(callback: string, fields: [string, string][], doc: Document = document): HTMLFormElement {
  const form = doc.createElement('form');
  form.method = 'post';
  form.action = callback;
  form.hidden = true;
  for (const [name, value] of fields) {
    const input = doc.createElement('input');
    input.type = 'hidden';
    input.name = name;
    input.value = value;
    form.append(input);
  }
  doc.body.append(form);
  form.submit();
  return form;
}
