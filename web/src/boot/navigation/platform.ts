/** Whether this browser runs on Apple's systems, where Cmd takes the place of Ctrl in shortcuts. */
export function isApplePlatform(nav: { platform?: string; userAgentData?: { platform?: string } } | undefined = globalThis.navigator as never): boolean {
  const name = nav?.userAgentData?.platform || nav?.platform || '';
  return /mac|iphone|ipad/i.test(name);
}
