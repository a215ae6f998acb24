/**
 * The public front door of browsers. The entry document hides `.landing-root` before paint
 * when the visitor has a session, so it never flashes for them.
 */
import { ArrowRight } from 'lucide-react';
import { Link } from 'react-router';
import { BrandMark } from '../../ui/BrandMark';

export function LandingPage() {
  return (
    <main className="landing-root" data-page="landing">
      <BrandMark size={56} />
      <h1>Moxlin</h1>
      <p>Chat, tasks, meetings, files and whiteboards for your team, in one place.</p>
      <Link to="/signin" className="landing-cta">
        Sign in
        <ArrowRight size={16} aria-hidden="true" />
      </Link>
    </main>
  );
}
