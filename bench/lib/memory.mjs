// Memory of a process and all its descendants, from /proc: resident (RSS) and proportional (PSS,
// which shares pages between the processes fairly, so it does not count shared libraries twice).
import { readFileSync, readdirSync } from 'node:fs';

/** Every process now: its id, its parent and its arguments as one text. */
export function listProcesses() {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      // Chromium rewrites its process title, so the arguments may come as one text.
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8').replaceAll('\0', ' ');
      found.push({ pid: Number(entry), ppid, cmdline });
    } catch { /* the process ended meanwhile */ }
  }
  return found;
}

function children(pid) {
  return listProcesses().filter((p) => p.ppid === pid).map((p) => p.pid);
}

function tree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...children(all[i]));
  return all;
}

function rollup(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kb = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm')) ?? [0, 0])[1]);
    return { rss: kb('Rss'), pss: kb('Pss') };
  } catch {
    return { rss: 0, pss: 0 };
  }
}

export function treeMemory(pid) {
  const pids = tree(pid);
  let rss = 0;
  let pss = 0;
  for (const p of pids) {
    const m = rollup(p);
    rss += m.rss;
    pss += m.pss;
  }
  return { processes: pids.length, rssMiB: rss / 1024, pssMiB: pss / 1024 };
}
