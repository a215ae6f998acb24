/**
 * "Automations": a rule written in words is read by the service, shown spelled out, and only
 * then switched on; the workspace's rules are listed spelled out, switched off and on, removed.
 */
import { Zap } from 'lucide-react';
import { useCallback, useMemo, useState, type FormEvent } from 'react';
import type { Automation, AutomationApi, Rule } from '../../service/automationCalls';
import { isServiceError } from '../../service/serviceError';
import { EmptyState } from '../../ui/EmptyState';
import type { TaskListValue } from '../TaskListProvider';
import { ListLoadState, serviceMessage, SubmissionError, useServiceList, useSubmission } from './serviceState';
import { ruleWording, type RuleNames } from './wording';

interface SectionProps {
  api: AutomationApi;
  list: TaskListValue;
  onMessage(text: string): void;
}

const NOT_YOURS = {
  change: 'Only whoever made it, or an owner, can change it.',
  remove: 'Only whoever made it, or an owner, can remove it.',
};

export function AutomationsSection({ api, list, onMessage }: SectionProps) {
  const { projectKey } = list;
  const load = useCallback(() => api.automations(projectKey), [api, projectKey]);
  const automations = useServiceList<Automation>(load, 'The automations could not be loaded. Try again.');
  const names = useMemo<RuleNames>(() => ({ stages: list.stages, labels: list.labels, people: list.people }), [list.stages, list.labels, list.people]);

  const change = async (automation: Automation, what: 'change' | 'remove') => {
    try {
      if (what === 'remove') {
        await api.deleteAutomation(automation.id);
        automations.replace(automation.id, null);
      } else {
        automations.replace(automation.id, await api.setAutomationActive(automation.id, !automation.active));
      }
    } catch (error) {
      onMessage(isServiceError(error) && error.status === 403 ? NOT_YOURS[what] : serviceMessage(error, 'That did not work. Try again.'));
    }
  };

  return (
    <section className="automation-section" aria-labelledby="automations-heading">
      <h2 id="automations-heading">Automations</h2>
      <p className="muted">Say in your own words what should happen when something happens to a task.</p>
      <RuleWriter api={api} projectKey={projectKey} names={names} onSaved={(a) => {
        automations.add(a);
        onMessage('The automation is on.');
      }} />
      <ListLoadState list={automations} loading="Loading automations" />
      {automations.items?.length === 0 && (
        <EmptyState icon={<Zap size={20} />} title="No automations yet">
          <p>Write a rule above, check how it reads, and switch it on.</p>
        </EmptyState>
      )}
      {automations.items && automations.items.length > 0 && (
        <ul className="automation-list" aria-label="Automations">
          {automations.items.map((a) => {
            const locked = a.can_change === false;
            const wording = ruleWording(a.rule, names);
            return (
              <li key={a.id} className="automation-row" data-active={a.active}>
                <div className="automation-text">
                  <strong>{wording}</strong>
                  <span className="muted">
                    {a.active ? 'On' : 'Off'} · “{a.text}”
                  </span>
                  {locked && <span className="field-hint">{NOT_YOURS.change}</span>}
                </div>
                <button type="button" className="btn-small" disabled={locked} aria-label={`${a.active ? 'Switch off' : 'Switch on'}: ${wording}`} onClick={() => void change(a, 'change')}>
                  {a.active ? 'Switch off' : 'Switch on'}
                </button>
                <button type="button" className="btn-small btn-ghost" disabled={locked} aria-label={`Remove: ${wording}`} onClick={() => void change(a, 'remove')}>
                  Remove
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

function RuleWriter({ api, projectKey, names, onSaved }: { api: AutomationApi; projectKey: string; names: RuleNames; onSaved(automation: Automation): void }) {
  const [text, setText] = useState('');
  // The rule read from exactly this text; editing the words means reading them again.
  const [read, setRead] = useState<{ text: string; rule: Rule } | null>(null);
  const submission = useSubmission();
  const { busy } = submission;
  const current = read && read.text === text ? read : null;

  const readIt = async (event: FormEvent) => {
    event.preventDefault();
    const words = text.trim();
    if (!words) return;
    setRead(null);
    await submission.run(async () => setRead({ text, rule: await api.read(projectKey, words) }), 'That rule could not be read. Try different words.');
  };

  const switchOn = async () => {
    if (!current) return;
    await submission.run(async () => {
      onSaved(await api.save(projectKey, current.text.trim(), current.rule));
      setText('');
      setRead(null);
    }, 'That did not save. Try again.');
  };

  return (
    <form className="automation-form rule-form" onSubmit={(e) => void readIt(e)} aria-label="Write an automation">
      <label className="field">
        <span>The rule, in words</span>
        <textarea value={text} rows={2} maxLength={2000} onChange={(e) => setText(e.target.value)} placeholder="When a task is done, move it to Done, then tell Ben." />
      </label>
      <div className="automation-actions">
        <button type="submit" disabled={!text.trim() || busy}>
          Read it
        </button>
        {current && (
          <button type="button" className="btn-primary" disabled={busy} onClick={() => void switchOn()}>
            Switch it on
          </button>
        )}
      </div>
      {current && (
        <p className="automation-reading" aria-live="polite">
          <span className="muted">It reads: </span>
          <strong data-rule-wording>{ruleWording(current.rule, names)}</strong>
        </p>
      )}
      <SubmissionError submission={submission} />
    </form>
  );
}
