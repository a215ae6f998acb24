/** Exports the service makes on request (CSV, archives), saved by the browser under a given name. */
import { serviceFetch } from './client';
import { ServiceError, unreachable } from './serviceError';

export const EXPORT_FAILED_MESSAGE = 'That export could not be made. Try again in a moment.';
export const EXPORT_URL_LIFETIME_MS = 10_000;

export type SaveFile = (file: Blob, fileName: string) => void;

/** Hands the file to the browser's download through a temporary link. */
export const saveThroughLink: SaveFile = (file, fileName) => {
  const url = URL.createObjectURL(file);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  // The download may start after the click returns; the address must outlive it.
  setTimeout(() => URL.revokeObjectURL(url), EXPORT_URL_LIFETIME_MS);
};

export async function downloadExport(path: string, fileName: string, save: SaveFile = saveThroughLink): Promise<void> {
  const response = await serviceFetch(path, { method: 'GET' });
  if (!response.ok) throw new ServiceError(response.status, 'error', EXPORT_FAILED_MESSAGE, {});
  let file: Blob;
  try {
    file = await response.blob();
  } catch {
    throw unreachable();
  }
  save(file, fileName);
}
