/** The first signed-in visit asks once whether the user wants product news. */
import { useState, type FormEvent } from 'react';
import { useLocation } from 'react-router';
import { saveProductNewsChoice } from '../service/accountCalls';
import { Dialog, DialogActions } from '../ui/Dialog';
import './session.css';
import type { MeRecord } from './sessionTypes';

export const isSignInPage = (path: string): boolean => path === '/signin' || path.startsWith('/signin/');

export function WelcomeModal({ me, setMe }: { me: MeRecord; setMe(me: MeRecord): void }) {
  const { pathname } = useLocation();
  const [news, setNews] = useState(false);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  if (isSignInPage(pathname)) return null;

  const save = async (event: FormEvent) => {
    event.preventDefault();
    setSaving(true);
    setFailed(false);
    try {
      const answer = await saveProductNewsChoice(news);
      const updated = answer && typeof answer === 'object' && answer.id === me.id ? answer : {};
      setMe({ ...me, ...updated, product_news_choice_pending: false });
    } catch {
      setFailed(true);
      setSaving(false);
    }
  };

  return (
    <Dialog open required title="Welcome to Moxlin">
      <form className="session-form" onSubmit={(event) => void save(event)}>
        <label className="checkbox-row">
          <input type="checkbox" checked={news} onChange={(event) => setNews(event.target.checked)} />
          Receive product news and updates
        </label>
        {failed && (
          <p role="alert" className="form-error">
            We could not save your choice. Please try again.
          </p>
        )}
        <DialogActions>
          <button type="submit" className="primary" disabled={saving}>
            Continue
          </button>
        </DialogActions>
      </form>
    </Dialog>
  );
}
