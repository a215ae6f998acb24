/**
 * The public front door of browsers. The entry document hides `.landing-root` before paint
 * when the visitor has a session, so it never flashes for them.
 */
import { Link } from 'react-router';

export function LandingPage() {
  return (
    <main className="landing-root" data-page="landing">
      <h1>Moxlin</h1>
      <p>Chat, tasks, meetings, files and whiteboards for your team, in one place.</p>
      <Link to="/signin">Sign in</Link>
    </main>
  );
}
