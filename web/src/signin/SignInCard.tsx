/** The frame of every sign-in view: a centred card with the product's mark on a quiet page. */
import type { ReactNode } from 'react';
import { BrandMark } from '../ui/BrandMark';
import './signin.css';

export interface SignInCardProps {
  children: ReactNode;
  /** The id of the view's heading, which names the card. */
  labelledBy?: string;
  /** Which view of the sign-in shows (`data-view`). */
  view?: string;
}

export function SignInCard({ children, labelledBy, view }: SignInCardProps) {
  return (
    <div className="signin-page">
      <section className="signin-card" aria-labelledby={labelledBy} data-view={view}>
        <div className="signin-brand">
          <BrandMark size={40} />
        </div>
        {children}
      </section>
    </div>
  );
}
