// Stand-ins for the parts of a user's desktop this machine lacks, on the test's D-Bus session
// bus: the tray (a StatusNotifierItem watcher and host) and the notification daemon. Each runs as
// a small Python program (python3-dbus) that the test talks to over its standard streams.
// Start them before the client: Qt looks for a tray host once, when the client starts.
import './testHome.mjs'; // first: everything this module starts gets the test's own home
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from './host.mjs';

const here = join(dirname(fileURLToPath(import.meta.url)), 'standins');

class StandIn {
  constructor(script) {
    // Debian's interpreter: python3-dbus and python3-gi are its packages.
    this.child = spawn('/usr/bin/python3', [join(here, script)], {
      stdio: ['pipe', 'pipe', 'pipe'],
      env: { ...process.env, PYTHONDONTWRITEBYTECODE: '1' }, // nothing written into the repository
    });
    this.events = [];
    this.replies = new Map();
    this.stderr = '';
    this.nextId = 1;
    this.child.stderr.on('data', (d) => { this.stderr += d; });
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      const message = JSON.parse(line);
      if (message.event) this.events.push(message);
      else this.replies.set(message.id, message);
    });
  }

  async ready() {
    await waitFor(`${this.constructor.name} to own its bus name`, () => {
      if (this.child.exitCode !== null) throw new Error(`stand-in ended: ${this.stderr}`);
      return this.events.some((e) => e.event === 'ready');
    }, { timeout: 10000 });
    return this;
  }

  async request(cmd, fields = {}) {
    const id = this.nextId++;
    this.child.stdin.write(`${JSON.stringify({ id, cmd, ...fields })}\n`);
    const reply = await waitFor(`the stand-in's answer to ${cmd}`, () => this.replies.get(id), { timeout: 10000 });
    if (reply.error) throw new Error(reply.error);
    return reply;
  }

  seen(kind) {
    return this.events.filter((e) => e.event === kind);
  }

  async stop() {
    if (this.child.exitCode !== null) return;
    const ended = new Promise((r) => this.child.once('exit', r));
    this.child.stdin.end();
    this.child.kill('SIGTERM');
    await ended;
  }
}

export class TrayHost extends StandIn {
  constructor() { super('tray_host.py'); }

  // The most recently registered item: its title, tooltip, icon and the entries of its menu.
  describe() { return this.request('describe'); }

  // Clicks the menu entry with this label.
  click(label) { return this.request('click', { label }); }

  waitForItem() {
    return waitFor('a tray item to register', () => this.seen('registered').length > 0, { timeout: 20000 });
  }
}

export class NotificationDaemon extends StandIn {
  constructor() { super('notification_daemon.py'); }

  notifications() { return this.seen('notify').map((e) => e.notification); }

  // The user clicks the notification (the daemon's "default" action).
  click(notificationId, action = 'default') { return this.request('click', { notificationId, action }); }

  // What the daemon says it can do from now on ("body-markup": it renders markup in bodies).
  setCapabilities(capabilities) { return this.request('capabilities', { capabilities }); }
}

export async function startTrayHost() { return new TrayHost().ready(); }
export async function startNotificationDaemon() { return new NotificationDaemon().ready(); }
