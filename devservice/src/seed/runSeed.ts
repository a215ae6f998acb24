/** `devservice seed`: the database and the emulator's accounts, then the sign-ins to use. */
import { openDatabase } from '../db/database.js';
import type { Settings } from '../settings.js';
import { createEmulatorAccounts } from './emulatorAccounts.js';
import { seedDatabase } from './seedDatabase.js';

export async function runSeed(settings: Settings, options: { json: boolean }): Promise<number> {
  const db = openDatabase(settings.databasePath);
  let people;
  try {
    people = seedDatabase(db);
  } finally {
    db.close();
  }
  const accounts = people.map((p) => ({ uid: p.uid, email: p.email, name: p.name, password: settings.seedPassword }));
  const emulator = await createEmulatorAccounts(settings.authEmulatorHost, settings.projectId, accounts);
  if (!emulator.ok) {
    console.error(`devservice seed: ${emulator.message}`);
    return 1;
  }
  if (options.json) {
    console.log(JSON.stringify({ users: people.map((p) => ({ ...p, password: settings.seedPassword })) }));
  } else {
    console.log(`Seeded ${settings.databasePath} and the Auth emulator at ${settings.authEmulatorHost}. Sign in with:`);
    for (const p of people) console.log(`  ${p.email.padEnd(20)} ${p.name}`);
    console.log(`  password for every account: ${settings.seedPassword} (MOXLIN_SEED_PASSWORD)`);
  }
  return 0;
}
