/** The webview this page lives in (one per window). */
import { invoke, shellBridge } from './core';

export interface ShellWebview {
  readonly label: string;
  /** 1 is the normal size. */
  setZoom(factor: number): Promise<void>;
}

export function getCurrentWebview(): ShellWebview {
  return {
    label: shellBridge()?.webviewLabel ?? '',
    setZoom: (factor) => invoke('plugin:webview|set_webview_zoom', { value: factor }),
  };
}
