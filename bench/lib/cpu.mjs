// CPU time of a process and all its descendants, from /proc (user + system, in seconds).
import { readFileSync } from 'node:fs';
import { listProcesses } from './memory.mjs';

const TICKS_PER_SECOND = 100; // USER_HZ on Linux

function descendants(pid) {
  const all = listProcesses();
  const found = [pid];
  for (let i = 0; i < found.length; i++) found.push(...all.filter((p) => p.ppid === found[i]).map((p) => p.pid));
  return found;
}

export function treeCpuSeconds(pid) {
  let ticks = 0;
  for (const p of descendants(pid)) {
    try {
      const fields = readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]); // utime, stime
    } catch { /* ended meanwhile */ }
  }
  return ticks / TICKS_PER_SECOND;
}
