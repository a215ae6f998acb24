/**
 * The schema, as an ordered list of steps. A file remembers how many steps it has run
 * (`PRAGMA user_version`), so opening an older file brings it up to date and a newer step is
 * only ever appended.
 */
export const MIGRATIONS: readonly string[] = [
  `
  CREATE TABLE users (
    id TEXT PRIMARY KEY,
    uid TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL,
    name TEXT NOT NULL,
    avatar_url TEXT,
    -- NULL until the user answers the product news question.
    product_news INTEGER,
    -- Milliseconds; tokens from sign-ins up to this moment are refused.
    signed_out_at INTEGER,
    last_active_at TEXT,
    created_at TEXT NOT NULL
  );
  CREATE TABLE arrivals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id TEXT NOT NULL REFERENCES users(id),
    record TEXT NOT NULL,
    created_at TEXT NOT NULL
  );
  CREATE TABLE projects (
    id TEXT PRIMARY KEY,
    short_id TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    created_by TEXT NOT NULL REFERENCES users(id),
    created_at TEXT NOT NULL,
    deleted_at TEXT
  );
  CREATE TABLE spaces (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    name TEXT NOT NULL,
    position INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
  );
  CREATE INDEX spaces_project ON spaces(project_id);
  CREATE TABLE project_members (
    project_id TEXT NOT NULL REFERENCES projects(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    role TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'member')),
    main_access INTEGER NOT NULL DEFAULT 1,
    joined_at TEXT NOT NULL,
    PRIMARY KEY (project_id, user_id)
  );
  CREATE INDEX project_members_user ON project_members(user_id);
  CREATE TABLE space_members (
    space_id TEXT NOT NULL REFERENCES spaces(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    PRIMARY KEY (space_id, user_id)
  );
  -- When a member last looked at an area of a workspace; newer items of others count as new.
  CREATE TABLE area_visits (
    project_id TEXT NOT NULL REFERENCES projects(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    area TEXT NOT NULL CHECK (area IN ('meetings', 'board', 'tasks', 'time', 'files')),
    seen_at TEXT NOT NULL,
    PRIMARY KEY (project_id, user_id, area)
  );
  CREATE TABLE conversations (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    space_id TEXT REFERENCES spaces(id),
    kind TEXT NOT NULL CHECK (kind IN ('team', 'group', 'direct')),
    name TEXT,
    last_seq INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
  );
  CREATE INDEX conversations_project ON conversations(project_id);
  CREATE TABLE conversation_members (
    conversation_id TEXT NOT NULL REFERENCES conversations(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    last_read_seq INTEGER NOT NULL DEFAULT 0,
    delivered_seq INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (conversation_id, user_id)
  );
  CREATE INDEX conversation_members_user ON conversation_members(user_id);
  CREATE TABLE messages (
    id TEXT PRIMARY KEY,
    conversation_id TEXT NOT NULL REFERENCES conversations(id),
    seq INTEGER NOT NULL,
    sender_id TEXT NOT NULL REFERENCES users(id),
    body TEXT NOT NULL,
    reply_to TEXT,
    created_at TEXT NOT NULL,
    edited_at TEXT,
    deleted_at TEXT,
    UNIQUE (conversation_id, seq)
  );
  CREATE TABLE tasks (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    space_id TEXT REFERENCES spaces(id),
    number INTEGER NOT NULL,
    title TEXT NOT NULL,
    stage TEXT NOT NULL DEFAULT 'todo',
    parent_id TEXT REFERENCES tasks(id),
    assignee_id TEXT REFERENCES users(id),
    created_by TEXT NOT NULL REFERENCES users(id),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    archived_at TEXT,
    UNIQUE (project_id, number)
  );
  CREATE TABLE boards (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    space_id TEXT REFERENCES spaces(id),
    name TEXT NOT NULL,
    created_by TEXT NOT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
  );
  CREATE TABLE attachments (
    id TEXT PRIMARY KEY,
    owner_id TEXT NOT NULL REFERENCES users(id),
    context TEXT NOT NULL CHECK (context IN ('project', 'conversation', 'personal', 'board')),
    project_id TEXT REFERENCES projects(id),
    space_id TEXT REFERENCES spaces(id),
    conversation_id TEXT REFERENCES conversations(id),
    board_id TEXT REFERENCES boards(id),
    name TEXT NOT NULL,
    mime TEXT NOT NULL,
    bytes INTEGER NOT NULL,
    width INTEGER,
    height INTEGER,
    duration_ms INTEGER,
    voice INTEGER NOT NULL DEFAULT 0,
    peaks TEXT,
    object_id TEXT NOT NULL,
    thumb_object_id TEXT,
    folder_id TEXT,
    modified_ms INTEGER,
    created_at TEXT NOT NULL,
    finished_at TEXT
  );
  CREATE INDEX attachments_project ON attachments(project_id);
  `,
  // Chat history changes: every new, edited or deleted message takes the conversation's next
  // revision, so a sync cursor (a revision) finds exactly what changed since; attachments
  // remember the message they were sent with.
  `
  ALTER TABLE conversations ADD COLUMN last_revision INTEGER NOT NULL DEFAULT 0;
  ALTER TABLE messages ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
  UPDATE messages SET revision = seq;
  UPDATE conversations SET last_revision = last_seq;
  CREATE INDEX messages_revision ON messages(conversation_id, revision);
  ALTER TABLE attachments ADD COLUMN message_id TEXT REFERENCES messages(id);
  CREATE INDEX attachments_message ON attachments(message_id);
  `,
  // Sign-in hand-overs: relayed email links and mobile approvals, kept sealed and looked up by
  // a hash of their nonce or challenge (the clear values never reach the file); trouble reports.
  `
  CREATE TABLE sign_in_relays (
    nonce_hash TEXT PRIMARY KEY,
    -- NULL once the code was taken: the row stays so a second try learns it was used.
    sealed_link TEXT,
    expires_at INTEGER NOT NULL,
    taken_at INTEGER,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE mobile_approvals (
    challenge_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id),
    sealed_refresh_token TEXT NOT NULL,
    api_key TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE sign_in_trouble (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT NOT NULL,
    method TEXT NOT NULL,
    redirect INTEGER NOT NULL,
    adding INTEGER NOT NULL,
    browser TEXT NOT NULL,
    created_at TEXT NOT NULL
  );
  `,
  // Meetings: the record, who was invited, and each device's connection (an identity
  // `<user id>~<device id>` in the meeting's media room).
  `
  CREATE TABLE meetings (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    title TEXT NOT NULL,
    voice INTEGER NOT NULL DEFAULT 0,
    called_from TEXT REFERENCES conversations(id),
    conversation_id TEXT REFERENCES conversations(id),
    agenda TEXT NOT NULL DEFAULT '',
    transcript INTEGER NOT NULL DEFAULT 0,
    created_by TEXT NOT NULL REFERENCES users(id),
    scheduled_for TEXT,
    started_at TEXT,
    ended_at TEXT,
    created_at TEXT NOT NULL
  );
  CREATE INDEX meetings_project ON meetings(project_id);
  CREATE TABLE meeting_invitees (
    meeting_id TEXT NOT NULL REFERENCES meetings(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    invited_at TEXT NOT NULL,
    PRIMARY KEY (meeting_id, user_id)
  );
  CREATE TABLE meeting_devices (
    meeting_id TEXT NOT NULL REFERENCES meetings(id),
    identity TEXT NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id),
    device_id TEXT NOT NULL,
    companion INTEGER NOT NULL,
    connected_at TEXT NOT NULL,
    left_at TEXT,
    PRIMARY KEY (meeting_id, identity)
  );
  `,
  // Meeting guests: a link of their own for each guest invited by email, or one link anyone can
  // use (no email); and each join through a link, with the LiveKit identity it was given.
  `
  CREATE TABLE meeting_guests (
    id TEXT PRIMARY KEY,
    meeting_id TEXT NOT NULL REFERENCES meetings(id),
    token TEXT NOT NULL UNIQUE,
    email TEXT,
    invited_by TEXT NOT NULL REFERENCES users(id),
    created_at TEXT NOT NULL,
    revoked_at TEXT
  );
  CREATE INDEX meeting_guests_meeting ON meeting_guests(meeting_id);
  CREATE TABLE meeting_guest_joins (
    identity TEXT PRIMARY KEY,
    guest_id TEXT NOT NULL REFERENCES meeting_guests(id),
    name TEXT NOT NULL,
    joined_at TEXT NOT NULL,
    left_at TEXT
  );
  CREATE INDEX meeting_guest_joins_guest ON meeting_guest_joins(guest_id);
  `,
  // Tasks grow into boards: each workspace has its own stages (the old fixed stage names become
  // a workspace's first three stages), labels, positions decided by the service, subtasks and
  // dependencies (ids as JSON text), dates, estimates and repeats; time entries with at most one
  // running entry per person; repeating-task schedules; automation rules.
  `
  CREATE TABLE task_stages (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    name TEXT NOT NULL,
    position INTEGER NOT NULL,
    is_done INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
  );
  CREATE INDEX task_stages_project ON task_stages(project_id);
  INSERT INTO task_stages (id, project_id, name, position, is_done, created_at)
    SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a'
                 || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
           p.id, s.name, s.position, s.is_done, p.created_at
    FROM projects p
    CROSS JOIN (SELECT 'To do' AS name, 0 AS position, 0 AS is_done
                UNION ALL SELECT 'Doing', 1, 0
                UNION ALL SELECT 'Done', 2, 1) s;
  CREATE TABLE task_labels (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    name TEXT NOT NULL,
    colour TEXT NOT NULL,
    created_at TEXT NOT NULL,
    UNIQUE (project_id, name)
  );
  ALTER TABLE tasks ADD COLUMN stage_id TEXT REFERENCES task_stages(id);
  ALTER TABLE tasks ADD COLUMN position REAL NOT NULL DEFAULT 0;
  ALTER TABLE tasks ADD COLUMN notes TEXT NOT NULL DEFAULT '';
  ALTER TABLE tasks ADD COLUMN priority TEXT;
  ALTER TABLE tasks ADD COLUMN labels TEXT NOT NULL DEFAULT '[]';
  ALTER TABLE tasks ADD COLUMN due_at TEXT;
  ALTER TABLE tasks ADD COLUMN start_at TEXT;
  ALTER TABLE tasks ADD COLUMN estimate_minutes INTEGER;
  ALTER TABLE tasks ADD COLUMN repeat TEXT;
  ALTER TABLE tasks ADD COLUMN completed_at TEXT;
  ALTER TABLE tasks ADD COLUMN depends_on TEXT NOT NULL DEFAULT '[]';
  ALTER TABLE tasks ADD COLUMN ticket_key TEXT;
  ALTER TABLE tasks ADD COLUMN subsystem TEXT;
  UPDATE tasks SET
    stage_id = (SELECT st.id FROM task_stages st WHERE st.project_id = tasks.project_id
                AND st.name = CASE tasks.stage WHEN 'doing' THEN 'Doing' WHEN 'done' THEN 'Done' ELSE 'To do' END),
    position = number,
    completed_at = CASE tasks.stage WHEN 'done' THEN tasks.updated_at ELSE NULL END;
  ALTER TABLE tasks DROP COLUMN stage;
  CREATE INDEX tasks_project ON tasks(project_id);
  CREATE INDEX tasks_parent ON tasks(parent_id);
  CREATE TABLE time_entries (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    task_id TEXT REFERENCES tasks(id) ON DELETE SET NULL,
    task_title TEXT,
    note TEXT NOT NULL DEFAULT '',
    started_at TEXT NOT NULL,
    stopped_at TEXT,
    reviewed INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
  );
  CREATE INDEX time_entries_project ON time_entries(project_id, started_at);
  CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE stopped_at IS NULL;
  CREATE TABLE task_schedules (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    space_id TEXT REFERENCES spaces(id),
    title TEXT NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    priority TEXT,
    assignee_id TEXT REFERENCES users(id),
    every TEXT NOT NULL CHECK (every IN ('day', 'week', 'month')),
    weekday INTEGER,
    day_of_month INTEGER,
    hour_utc INTEGER NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    -- The last day (YYYY-MM-DD, UTC) this schedule made its task; a day is made at most once.
    last_made_on TEXT,
    created_by TEXT NOT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
  );
  CREATE INDEX task_schedules_project ON task_schedules(project_id);
  CREATE TABLE task_automations (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id),
    text TEXT NOT NULL,
    rule TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    created_by TEXT NOT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
  );
  CREATE INDEX task_automations_project ON task_automations(project_id);
  CREATE TABLE task_comments (
    id TEXT PRIMARY KEY,
    task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
    -- NULL for a comment an automation wrote.
    author_id TEXT REFERENCES users(id),
    body TEXT NOT NULL,
    created_at TEXT NOT NULL
  );
  CREATE INDEX task_comments_task ON task_comments(task_id, created_at);
  `,
];
