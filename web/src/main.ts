// Stand-in for the application until it is built: the same entry document and boot hooks, one
// page that says what is missing.
import './placeholder.css';

function renderPlaceholder(root: HTMLElement): void {
  const main = document.createElement('main');
  main.className = 'placeholder';
  const title = document.createElement('h1');
  title.textContent = 'Moxlin';
  const note = document.createElement('p');
  note.textContent = 'The Moxlin application is not built yet.';
  main.append(title, note);
  root.replaceChildren(main);
}

// The entry document hid the landing page before paint; the application takes over from here.
document.documentElement.classList.remove('has-session');

const root = document.getElementById('root');
if (root) renderPlaceholder(root);
