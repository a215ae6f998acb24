/**
 * "Task settings" from the Tasks page's header: the workspace's repeating tasks and automations
 * in one dialog, loaded when it opens.
 */
import { Settings2 } from 'lucide-react';
import { useState } from 'react';
import { serviceAutomationApi, type AutomationApi } from '../../service/automationCalls';
import { Dialog } from '../../ui/Dialog';
import type { TaskListValue } from '../TaskListProvider';
import { AutomationsSection } from './AutomationsSection';
import { RepeatingSection } from './RepeatingSection';
import './automations.css';

export function TaskSettingsButton({ list, onMessage, api = serviceAutomationApi }: { list: TaskListValue; onMessage(text: string): void; api?: AutomationApi }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="btn-small tasks-settings-button" onClick={() => setOpen(true)}>
        <Settings2 size={16} aria-hidden="true" /> Task settings
      </button>
      <Dialog open={open} onOpenChange={setOpen} title="Task settings" size="large" className="task-settings">
        {open && (
          <div className="task-settings-body">
            <RepeatingSection api={api} list={list} onMessage={onMessage} />
            <AutomationsSection api={api} list={list} onMessage={onMessage} />
          </div>
        )}
      </Dialog>
    </>
  );
}
