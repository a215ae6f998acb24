/**
 * "Add to calendar": an event in Google Calendar, or an iCalendar file for every other calendar,
 * named after the meeting.
 */
import { useState } from 'react';
import { CalendarPlus } from 'lucide-react';
import { config } from '../config';
import { calendarFile } from '../service/meetingCalls';
import { calendarFileName, googleCalendarLink } from './meetingRules';

interface Props {
  title: string;
  start: string | null;
  /** The service path of the iCalendar file. */
  calendarPath: string;
}

export const CALENDAR_FAILED = 'The calendar file could not be made. Try again.';

function saveFile(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own copy once the click is handled.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

export function CalendarLinks({ title, start, calendarPath }: Props) {
  const [problem, setProblem] = useState<string | null>(null);
  if (!start) return null;
  const address = `${config.webAppOrigin}${window.location.pathname}`;
  const download = async () => {
    setProblem(null);
    try {
      saveFile(await calendarFile(calendarPath), calendarFileName(title));
    } catch {
      setProblem(CALENDAR_FAILED);
    }
  };
  return (
    <div className="meeting-calendar">
      <span className="meeting-calendar-label">
        <CalendarPlus size={16} aria-hidden="true" />
        Add to calendar
      </span>
      <a href={googleCalendarLink(title, start, address)} target="_blank" rel="noreferrer">
        Google Calendar
      </a>
      <button type="button" className="link-button" onClick={() => void download()}>
        Apple, Outlook and others
      </button>
      {problem && <p className="meeting-problem" role="alert">{problem}</p>}
    </div>
  );
}
