/** The workspace home's small rules: its greeting and how many chats it has room for. */

/** Chats listed on the home before "Open chat" takes over. */
export const HOME_CHAT_LIMIT = 6;

/** "Good morning" from 5:00, "Good afternoon" from 12:00, "Good evening" from 18:00 until 5:00. */
export function greeting(hour: number, firstName: string): string {
  const part = hour >= 5 && hour < 12 ? 'morning' : hour >= 12 && hour < 18 ? 'afternoon' : 'evening';
  return firstName ? `Good ${part}, ${firstName}` : `Good ${part}`;
}
