// Puts a value into a form control the way typing or choosing would, so React's change handler
// runs: React watches the element's own value setter, which a plain assignment would bypass.
import { act } from 'react';

type Control = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;

export async function fill(control: Control, value: string): Promise<void> {
  const proto = Object.getPrototypeOf(control) as object;
  const setValue = Object.getOwnPropertyDescriptor(proto, 'value')!.set!;
  await act(async () => {
    setValue.call(control, value);
    control.dispatchEvent(new Event(control instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  });
}

export async function click(target: Element): Promise<void> {
  await act(async () => {
    (target as HTMLElement).click();
  });
}
