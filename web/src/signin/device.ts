/** What kind of device and browser this is, for choosing popups or redirects and for trouble reports. */

export interface DeviceFacts {
  userAgent: string;
  maxTouchPoints: number;
  /** Runs as an installed app (display mode standalone). */
  installed: boolean;
}

export function currentDevice(): DeviceFacts {
  let installed = false;
  try {
    installed = window.matchMedia?.('(display-mode: standalone)').matches ?? false;
  } catch {
    installed = false;
  }
  return { userAgent: navigator.userAgent, maxTouchPoints: navigator.maxTouchPoints ?? 0, installed };
}

// iPads ask for desktop pages and name themselves Macintosh; their touch screen gives them away.
const isIos = ({ userAgent, maxTouchPoints }: DeviceFacts): boolean =>
  /iPhone|iPad|iPod/.test(userAgent) || (/Macintosh/.test(userAgent) && maxTouchPoints > 1);

export const isPhoneOrTablet = (device: DeviceFacts): boolean => isIos(device) || /Android|Mobile/.test(device.userAgent);

/** Popups are unreliable on phones, tablets and installed apps: those sign in by redirect. */
export const prefersRedirect = (device: DeviceFacts): boolean => device.installed || isPhoneOrTablet(device);

/** The browser as trouble reports name it. */
export function troubleBrowser(device: DeviceFacts): string {
  const { userAgent } = device;
  let name = 'desktop';
  if (isIos(device)) name = /CriOS/.test(userAgent) ? 'Chrome iOS' : /FxiOS/.test(userAgent) ? 'Firefox iOS' : 'Safari iOS';
  else if (/Android/.test(userAgent)) name = 'Android';
  return device.installed ? `${name}, installed` : name;
}
