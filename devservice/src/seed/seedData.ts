/**
 * What `devservice seed` puts in place: seven people (so a test can try a sixth account and
 * still have one left with no workspace), three workspaces (one deleted) with Spaces, members,
 * conversations of every kind with some history, tasks and a board.
 */
import type { AutomationSeed, LabelSeed, ScheduleSeed, TaskSeed } from '../tasks/seedTasks.js';
import type { TimeSeed } from '../time/seedTime.js';

export interface SeedPerson {
  key: string;
  name: string;
}

export interface SeedConversation {
  key: string;
  kind: 'team' | 'group' | 'direct';
  name: string | null;
  space: string | null;
  members: string[];
  /** Sender key and text, oldest first. */
  messages: [string, string][];
  /** How far each member has read (seq); unlisted members have read everything. */
  readUpTo?: Record<string, number>;
}

export interface SeedWorkspace {
  key: string;
  shortId: string;
  name: string;
  deletedDaysAgo?: number;
  spaces: { key: string; name: string }[];
  /** Person key → role, and the Spaces of members without the main area. */
  members: { person: string; role: 'owner' | 'admin' | 'member'; spaces?: string[] }[];
  conversations: SeedConversation[];
  /** Label names and colours the workspace's tasks can use. */
  labels?: LabelSeed[];
  tasks: TaskSeed[];
  schedules?: ScheduleSeed[];
  automations?: AutomationSeed[];
  time?: TimeSeed[];
  boards: { key: string; name: string; by: string; space: string | null }[];
}

export const SEED_PEOPLE: SeedPerson[] = [
  { key: 'ada', name: 'Ada Lovell' },
  { key: 'ben', name: 'Ben Okafor' },
  { key: 'cleo', name: 'Cleo Marsh' },
  { key: 'dev', name: 'Dev Raman' },
  { key: 'eli', name: 'Eli Brandt' },
  { key: 'fay', name: 'Fay Ito' },
  { key: 'gus', name: 'Gus Perrin' },
];

export const seedEmail = (key: string): string => `${key}@moxlin.test`;
export const seedUid = (key: string): string => `seed-${key}`;

export const SEED_WORKSPACES: SeedWorkspace[] = [
  {
    key: 'northwind',
    shortId: 'a1b2c3d4',
    name: 'Northwind Studio',
    spaces: [
      { key: 'design', name: 'Design' },
      { key: 'launch', name: 'Launch' },
    ],
    members: [
      { person: 'ada', role: 'owner' },
      { person: 'ben', role: 'admin' },
      { person: 'cleo', role: 'member' },
      { person: 'dev', role: 'member' },
      { person: 'eli', role: 'member', spaces: ['design'] },
    ],
    conversations: [
      {
        key: 'general',
        kind: 'team',
        name: 'General',
        space: null,
        members: ['ada', 'ben', 'cleo', 'dev'],
        messages: [
          ['ada', 'Welcome to Northwind Studio, everyone.'],
          ['ben', 'Thanks Ada! Glad to be here.'],
          ['cleo', 'The new brand colours are in the Design space.'],
          ['ben', 'Launch review moves to Thursday at 10.'],
          ['dev', 'I will bring the build numbers.'],
        ],
        readUpTo: { ada: 3, dev: 3 },
      },
      {
        key: 'design-chat',
        kind: 'team',
        name: 'Design',
        space: 'design',
        members: ['ada', 'ben', 'cleo', 'dev', 'eli'],
        messages: [
          ['cleo', 'First sketches of the landing page are on the moodboard.'],
          ['eli', 'Love the second one. Can we try it in dark mode?'],
        ],
        readUpTo: { eli: 0 },
      },
      {
        key: 'website',
        kind: 'group',
        name: 'Website',
        space: null,
        members: ['ada', 'ben', 'cleo'],
        messages: [
          ['ben', 'Who owns the pricing page copy?'],
          ['ada', 'I will draft it tomorrow.'],
        ],
      },
      {
        key: 'ada-ben',
        kind: 'direct',
        name: null,
        space: null,
        members: ['ada', 'ben'],
        messages: [
          ['ada', 'Do you have a minute for the budget?'],
          ['ben', 'Sure, after lunch.'],
        ],
        readUpTo: { ada: 1 },
      },
    ],
    labels: [
      { name: 'release', colour: 'marmalade' },
      { name: 'bug', colour: 'jam' },
      { name: 'copy', colour: 'mint' },
    ],
    tasks: [
      { key: 'brief', title: 'Write the launch brief', by: 'ada', space: null, stage: 'doing', daysAgo: 12, assignee: 'ada', priority: 'high', labels: ['release'], dueInDays: 2, estimateMinutes: 180 },
      { key: 'press', title: 'Line up press contacts', by: 'ben', space: 'launch', stage: 'todo', daysAgo: 3, assignee: 'ben', dueInDays: 6 },
      { key: 'logo', title: 'Final logo files', by: 'cleo', space: 'design', stage: 'done', daysAgo: 8, assignee: 'cleo' },
      { key: 'darkmode', title: 'Try the landing page in dark mode', by: 'eli', space: 'design', stage: 'todo', daysAgo: 1, assignee: 'eli', priority: 'low' },
      { key: 'pricing', title: 'Draft the pricing page copy', by: 'ben', space: null, stage: 'todo', daysAgo: 2, assignee: 'ada', priority: 'normal', labels: ['copy'], dueInDays: -1 },
      { key: 'signup-bug', title: 'Sign-up form drops the last name', by: 'dev', space: null, stage: 'doing', daysAgo: 1, assignee: 'dev', priority: 'urgent', labels: ['bug', 'release'], dueInDays: 0, estimateMinutes: 45 },
      { key: 'brief-outline', title: 'Outline the brief', by: 'ada', space: null, stage: 'done', daysAgo: 11, assignee: 'ada', parent: 'brief' },
      { key: 'brief-quotes', title: 'Collect customer quotes', by: 'ada', space: null, stage: 'todo', daysAgo: 10, assignee: 'cleo', parent: 'brief', labels: ['copy'] },
      { key: 'announce', title: 'Send the launch announcement', by: 'ben', space: null, stage: 'todo', daysAgo: 4, priority: 'high', labels: ['release'], dueInDays: 9, dependsOn: ['brief', 'signup-bug'] },
    ],
    schedules: [{ key: 'planning', title: 'Plan the week', by: 'ada', assignee: 'ada', every: 'week', weekday: 0, hourUtc: 8 }],
    automations: [
      {
        key: 'done-thanks',
        by: 'ada',
        text: 'When a task is done, comment "Done. Thank you!"',
        rule: { when: { kind: 'done' }, then: [{ kind: 'comment', text: 'Done. Thank you!' }] },
      },
    ],
    time: [
      { key: 'ada-brief', person: 'ada', task: 'brief', daysAgo: 1, startHourUtc: 9, minutes: 95 },
      { key: 'ada-quotes', person: 'ada', task: 'brief-quotes', daysAgo: 1, startHourUtc: 13, minutes: 40 },
      { key: 'dev-bug', person: 'dev', task: 'signup-bug', daysAgo: 0, startHourUtc: 8, minutes: 50 },
      { key: 'ben-planning', person: 'ben', task: null, note: 'Launch planning call', daysAgo: 2, startHourUtc: 14, minutes: 30 },
    ],
    boards: [{ key: 'moodboard', name: 'Moodboard', by: 'cleo', space: 'design' }],
  },
  {
    key: 'harbor',
    shortId: '5e6f7a8b',
    name: 'Harbor Research',
    spaces: [{ key: 'field', name: 'Field notes' }],
    members: [
      { person: 'ben', role: 'owner' },
      { person: 'ada', role: 'member' },
      { person: 'fay', role: 'member' },
    ],
    conversations: [
      {
        key: 'general',
        kind: 'team',
        name: 'General',
        space: null,
        members: ['ben', 'ada', 'fay'],
        messages: [
          ['ben', 'Harbor Research is open. Notes go in Field notes.'],
          ['fay', 'Uploaded the interview transcripts.'],
        ],
        readUpTo: { ada: 1 },
      },
      {
        key: 'ben-fay',
        kind: 'direct',
        name: null,
        space: null,
        members: ['ben', 'fay'],
        messages: [['fay', 'Can you review my summary today?']],
      },
    ],
    tasks: [
      { key: 'interviews', title: 'Schedule five interviews', by: 'fay', space: 'field', stage: 'doing', daysAgo: 4 },
      { key: 'synthesis', title: 'Synthesise the findings', by: 'ben', space: null, stage: 'todo', daysAgo: 2 },
    ],
    boards: [],
  },
  {
    key: 'archive',
    shortId: '9c0d1e2f',
    name: 'Old Archive',
    deletedDaysAgo: 10,
    spaces: [],
    members: [
      { person: 'ada', role: 'owner' },
      { person: 'cleo', role: 'member' },
    ],
    conversations: [
      { key: 'general', kind: 'team', name: 'General', space: null, members: ['ada', 'cleo'], messages: [['ada', 'Archiving this workspace soon.']] },
    ],
    tasks: [],
    boards: [],
  },
];
