// @vitest-environment jsdom
// The page loader: a slow earlier load never overwrites a newer one, and failures become service
// errors.
import { act, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, settle, type Mounted } from '../testing/mount';
import { ServiceError, UNREADABLE_ERROR_MESSAGE } from './serviceError';
import { usePageLoader, type PageLoad } from './usePageLoader';

let mounted: Mounted | undefined;
afterEach(() => mounted?.unmount());

function deferred() {
  let resolve!: (value: string) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<string>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('page loader', () => {
  it('drop a result that arrives after a newer load started, and map failures to service errors', async () => {
    const loads = new Map<string, ReturnType<typeof deferred>>();
    let seen: PageLoad<string> | undefined;
    function Page({ id }: { id: string }) {
      seen = usePageLoader(() => {
        const load = deferred();
        loads.set(id, load);
        return load.promise;
      }, [id]);
      return null;
    }
    let setId!: (id: string) => void;
    function Host() {
      const [id, set] = useState('a');
      setId = set;
      return <Page id={id} />;
    }
    mounted = await mount(<Host />);
    expect(seen?.loading).toBe(true);
    act(() => setId('b'));
    await act(async () => loads.get('b')!.resolve('fresh'));
    await act(async () => loads.get('a')!.resolve('stale'));
    await settle(() => expect(seen).toMatchObject({ data: 'fresh', loading: false, error: null }));

    // A reload runs the load again; its failure keeps the data shown so far.
    act(() => seen!.reload());
    await settle(() => expect(seen?.loading).toBe(true));
    await act(async () => loads.get('b')!.reject(new TypeError('boom')));
    await settle(() => expect(seen?.loading).toBe(false));
    expect(seen?.error).toBeInstanceOf(ServiceError);
    expect(seen?.error).toMatchObject({ status: 0, code: 'error', message: UNREADABLE_ERROR_MESSAGE });
    expect(seen?.data).toBe('fresh');
  });
});
