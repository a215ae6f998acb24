/**
 * Starts the whole devservice: the SQLite file, the upload storage (when the dev certificates
 * exist), the HTTP application and its WebSocket upgrades. `close()` stops it all.
 */
import { join } from 'node:path';
import type { AddressInfo } from 'node:net';
import { openDatabase, type Db } from './db/database.js';
import { IdentityToolkit } from './auth/identityToolkit.js';
import { DevMailbox } from './devmail/mailbox.js';
import { buildApp } from './http/app.js';
import { attachUpgrades } from './realtime/upgrade.js';
import type { Settings } from './settings.js';
import { loadDevCertificates, startStorage } from './storage/index.js';
import { NO_CERTIFICATES, type StorageSlot } from './uploads/storageSlot.js';

export interface RunningService {
  origin: string;
  db: Db;
  storage: StorageSlot;
  /** What the Auth emulator would have mailed; null unless the service runs against it. */
  mailbox: DevMailbox | null;
  close(): Promise<void>;
}

export interface StartOptions {
  logger?: boolean;
  /** TLS for the upload storage; the dev certificates on disk unless given. */
  tls?: { cert: string; key: string } | null;
}

async function startUploadStorage(settings: Settings, tls: { cert: string; key: string } | null): Promise<StorageSlot> {
  if (!tls) return { storage: null, reason: NO_CERTIFICATES };
  const storage = await startStorage({ dataDir: join(settings.dataDir, 'uploads'), host: settings.storageHost, port: settings.storagePort, tls });
  return { storage };
}

export async function startDevService(settings: Settings, options: StartOptions = {}): Promise<RunningService> {
  const db = openDatabase(settings.databasePath);
  const toolkit = new IdentityToolkit(settings);
  const mailbox = settings.authMode === 'emulator' ? new DevMailbox(() => toolkit.outOfBandCodes()) : null;
  let storage: StorageSlot = { storage: null, reason: NO_CERTIFICATES };
  try {
    storage = await startUploadStorage(settings, options.tls === undefined ? loadDevCertificates() : options.tls);
    const app = await buildApp({ settings, db, storage, mailbox, logger: options.logger ?? false });
    const stopUpgrades = attachUpgrades(app.server, { db, settings });
    await app.listen({ host: settings.host, port: settings.port });
    const address = app.server.address() as AddressInfo;
    return {
      origin: `http://${settings.host}:${address.port}`,
      db,
      storage,
      mailbox,
      async close() {
        mailbox?.stop();
        stopUpgrades();
        await app.close();
        if (storage.storage) await storage.storage.close();
        db.close();
      },
    };
  } catch (error) {
    if (storage.storage) await storage.storage.close();
    db.close();
    throw error;
  }
}
