import { describe, expect, it } from 'vitest';
import { api, removeDataDir, signIn, startTestService } from './support.js';

describe('restart', () => {
  it('keeps users, choices, restores and uploads in the SQLite file', async () => {
    let service = await startTestService();
    try {
      const token = await signIn('ada@moxlin.test');
      await api(service.origin, '/me', { token, method: 'PATCH', body: { product_news: false } });
      await api(service.origin, '/projects/9c0d1e2f/restore', { token, method: 'POST' });
      const prepared = await api(service.origin, '/personal/uploads', { token, body: { name: 'a.txt', mime: 'text/plain', bytes: 3 } });
      expect(prepared.status).toBe(200);
      expect(service.db.pragma('journal_mode', { simple: true })).toBe('wal');

      service = await service.restart();
      expect((await api(service.origin, '/me', { token })).body).toMatchObject({ product_news: false, product_news_choice_pending: false });
      const names = (await api(service.origin, '/projects', { token })).body.projects.map((p: { name: string }) => p.name);
      expect(names).toContain('Old Archive');
      // The upload is still known (and still waiting for its bytes).
      const finish = await api(service.origin, `/personal/files/${prepared.body.attachment_id}/finish`, { token, body: {} });
      expect(finish.status).toBe(409);
    } finally {
      await service.close();
      removeDataDir(service);
    }
  });
});
