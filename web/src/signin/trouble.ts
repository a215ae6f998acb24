/** Trouble reports: failed or unusual sign-ins, sent without authorization and never failing. */
import { reportSignInTrouble } from '../service/authCalls';
import { troubleBrowser, type DeviceFacts } from './device';
import type { TroubleReporter } from './outcomes';

export function troubleReporter({ adding, redirect, device }: { adding: boolean; redirect: boolean; device: DeviceFacts }): TroubleReporter {
  return (code, method) =>
    reportSignInTrouble({ code: code || 'unknown', method: method ?? 'unknown', redirect, adding, browser: troubleBrowser(device) });
}
