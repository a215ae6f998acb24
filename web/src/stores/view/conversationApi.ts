/** The service calls an open conversation makes, injectable so the view runs against any service. */
import { serviceDelete, serviceGet, servicePost } from '../../service/client';

export interface ConversationApi {
  get<T>(path: string, init?: { signal?: AbortSignal }): Promise<T>;
  post<T>(path: string, body?: unknown, init?: { signal?: AbortSignal }): Promise<T>;
  delete<T>(path: string): Promise<T>;
}

export const serviceConversationApi: ConversationApi = {
  get: (path, init) => serviceGet(path, init),
  post: (path, body, init) => servicePost(path, body, init),
  delete: (path) => serviceDelete(path),
};
