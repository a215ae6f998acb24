/**
 * The service calls behind repeating-task schedules and automations. Each answers the record the
 * service sent, or rejects with the service's error; the screens choose the sentence to show.
 */
import { serviceDelete, serviceGet, servicePatch, servicePost } from './client';
import { segment } from './ids';
import { ServiceError, UNREADABLE_ERROR_MESSAGE } from './serviceError';

export type Every = 'day' | 'week' | 'month';

export interface Schedule {
  id: string;
  title: string;
  notes?: string | null;
  priority?: string | null;
  assignee_id?: string | null;
  every: Every;
  weekday?: number | null;
  day_of_month?: number | null;
  hour_utc: number;
  active: boolean;
}

export interface ScheduleFields {
  title: string;
  every: Every;
  weekday?: number | null;
  day_of_month?: number | null;
  assignee_id?: string | null;
  /** Left out when there are none: the service takes no null here. */
  notes?: string;
  priority?: string | null;
  hour_utc?: number;
  /** The Space the new tasks go into; none for the workspace's main list. */
  sub_project_id?: string | null;
}

/** A rule as the service reads and keeps it; kinds this client does not know are still shown. */
export interface RuleTrigger {
  kind: string;
  stage_id?: string;
  user_id?: string;
  label_id?: string;
}

export interface RuleAction {
  kind: string;
  user_id?: string | null;
  days?: number;
  value?: string;
  label_id?: string;
  stage_id?: string;
  text?: string;
}

export interface Rule {
  when: RuleTrigger;
  then: RuleAction[];
}

export interface Automation {
  id: string;
  text: string;
  rule: Rule;
  active: boolean;
  created_by?: string;
  can_change?: boolean;
}

export interface AutomationApi {
  /** The schedules of one scope: `all`, `main` or a Space id. */
  schedules(projectKey: string, scope: string): Promise<Schedule[]>;
  addSchedule(projectKey: string, fields: ScheduleFields): Promise<Schedule>;
  setScheduleActive(id: string, active: boolean): Promise<Schedule>;
  deleteSchedule(id: string): Promise<void>;
  automations(projectKey: string): Promise<Automation[]>;
  read(projectKey: string, text: string): Promise<Rule>;
  save(projectKey: string, text: string, rule: Rule): Promise<Automation>;
  setAutomationActive(id: string, active: boolean): Promise<Automation>;
  deleteAutomation(id: string): Promise<void>;
}

/** The named field of an answer, or the plain "something went wrong" error when it is missing. */
function field<T>(answer: Record<string, unknown> | undefined, name: string, isArray = false): T {
  const value = answer?.[name];
  if (value && typeof value === 'object' && Array.isArray(value) === isArray) return value as T;
  throw new ServiceError(0, 'error', UNREADABLE_ERROR_MESSAGE);
}

type Answer = Record<string, unknown> | undefined;
const project = (key: string) => `/projects/${segment(key)}`;

export const serviceAutomationApi: AutomationApi = {
  schedules: async (key, scope) => field<Schedule[]>(await serviceGet<Answer>(`${project(key)}/recurring?scope=${segment(scope)}`), 'recurring', true),
  addSchedule: async (key, fields) => field<Schedule>(await servicePost<Answer>(`${project(key)}/recurring`, fields), 'recurring'),
  setScheduleActive: async (id, active) => field<Schedule>(await servicePatch<Answer>(`/recurring/${segment(id)}`, { active }), 'recurring'),
  deleteSchedule: async (id) => {
    await serviceDelete(`/recurring/${segment(id)}`);
  },
  automations: async (key) => field<Automation[]>(await serviceGet<Answer>(`${project(key)}/automations`), 'automations', true),
  read: async (key, text) => field<Rule>(await servicePost<Answer>(`${project(key)}/automations/read`, { text }), 'rule'),
  save: async (key, text, rule) => field<Automation>(await servicePost<Answer>(`${project(key)}/automations`, { text, rule }), 'automation'),
  setAutomationActive: async (id, active) => field<Automation>(await servicePatch<Answer>(`/automations/${segment(id)}`, { active }), 'automation'),
  deleteAutomation: async (id) => {
    await serviceDelete(`/automations/${segment(id)}`);
  },
};
