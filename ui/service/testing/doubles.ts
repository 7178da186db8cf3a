// Test doubles for the gateway client: a storage whose answers arrive later,
// a named-lock manager shared by clients, and a fetch that records requests.
import type { LockManagerLike, SessionStorageLike } from "../gateway";

export class MemoryStorage implements SessionStorageLike {
  readonly map = new Map<string, string>();
  async getItem(key: string) {
    return this.map.get(key) ?? null;
  }
  async setItem(key: string, value: string) {
    this.map.set(key, value);
  }
  async removeItem(key: string) {
    this.map.delete(key);
  }
}

/** Exclusive named locks, one holder at a time per name. */
export class MemoryLocks implements LockManagerLike {
  private tails = new Map<string, Promise<unknown>>();
  request<T>(name: string, _options: { mode: "exclusive" }, callback: () => Promise<T>): Promise<T> {
    const run = (this.tails.get(name) ?? Promise.resolve()).then(callback);
    this.tails.set(name, run.catch(() => {}));
    return run;
  }
}

export interface Recorded {
  path: string;
  headers: Record<string, string>;
  body: string | null;
}

/** The page's fetch, recording every request's path, headers and body text. */
export function recordingFetch(base: string): { fetch: typeof fetch; requests: Recorded[] } {
  const requests: Recorded[] = [];
  const wrapped: typeof fetch = async (input, init) => {
    const address = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const headers = Object.fromEntries(new Headers(init?.headers).entries());
    const body = typeof init?.body === "string" ? init.body : init?.body == null ? null : `<${(init.body as Blob).size ?? "bytes"}>`;
    requests.push({ path: address.startsWith(base) ? address.slice(base.length) : address, headers, body });
    return fetch(input, init);
  };
  return { fetch: wrapped, requests };
}
