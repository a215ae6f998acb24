/**
 * Opening the feedback panel from the status bar or the sync details: the `moxlin:open-feedback`
 * window event. The event is cancelable and the panel that takes it cancels it, so the caller can
 * tell the user when no panel answered.
 */
import type { SyncIncidentRecord } from '../../stores/sync/syncFigures';

export const OPEN_FEEDBACK_EVENT = 'moxlin:open-feedback';

export interface OpenFeedbackRequest {
  account: string;
  syncIncident?: SyncIncidentRecord;
}

/** True when a feedback panel took the request. */
export function openFeedback(request: OpenFeedbackRequest): boolean {
  const event = new CustomEvent(OPEN_FEEDBACK_EVENT, { detail: request, cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}
