import { isUploadId } from './uploadId.js';

// The session address has the storage service's JSON API upload form:
// /upload/storage/v1/b/<bucket>/o?uploadType=resumable&upload_id=<id>

export type Route =
  | { kind: 'session'; id: string }
  | { kind: 'badId' } // the upload path, but no usable upload_id
  | { kind: 'other' };

export function sessionPath(bucket: string): string {
  return `/upload/storage/v1/b/${encodeURIComponent(bucket)}/o`;
}

export function routeOf(requestUrl: string | undefined, bucket: string): Route {
  let url: URL;
  try {
    url = new URL(requestUrl ?? '', 'https://storage.invalid');
  } catch {
    return { kind: 'other' };
  }
  if (url.pathname !== sessionPath(bucket)) return { kind: 'other' };
  const type = url.searchParams.getAll('uploadType');
  const ids = url.searchParams.getAll('upload_id');
  if (type.length !== 1 || type[0] !== 'resumable' || ids.length !== 1 || !isUploadId(ids[0])) {
    return { kind: 'badId' };
  }
  return { kind: 'session', id: ids[0] };
}
