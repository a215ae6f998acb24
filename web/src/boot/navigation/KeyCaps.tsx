/** Shortcut keys drawn as key caps: "Ctrl K", "G then H", alternatives separated by "or". */
import { Fragment } from 'react';
import type { KeyWay } from './shortcutList';

function Way({ way }: { way: KeyWay }) {
  return (
    <span className="key-way">
      {way.keys.map((key, i) => (
        <Fragment key={i}>
          {i > 0 && way.sequence && <span className="key-then">then</span>}
          <kbd>{key}</kbd>
        </Fragment>
      ))}
    </span>
  );
}

export function KeyCaps({ ways }: { ways: readonly KeyWay[] }) {
  return (
    <span className="key-caps">
      {ways.map((way, i) => (
        <Fragment key={i}>
          {i > 0 && <span className="key-or">or</span>}
          <Way way={way} />
        </Fragment>
      ))}
    </span>
  );
}

