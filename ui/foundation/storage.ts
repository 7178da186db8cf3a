// Local storage as the preference stores use it: every read of a missing,
// unreadable or malformed value gives nothing, and a failing write is dropped.

/** The page's local storage, or null where there is none (or it cannot be reached). */
export function localStore(): Storage | null {
  try {
    const s = globalThis.localStorage;
    return s === undefined || s === null ? null : s;
  } catch {
    return null;
  }
}

/** The stored JSON object under `key`, or null for nothing stored, bad JSON, a non-object or a storage error. */
export function readStoredObject(key: string): Record<string, unknown> | null {
  try {
    const raw = localStore()?.getItem(key);
    if (raw === null || raw === undefined) return null;
    const parsed: unknown = JSON.parse(raw);
    if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return null;
    return parsed as Record<string, unknown>;
  } catch {
    return null;
  }
}

/** Writes `value` as JSON under `key`; a refused or full storage loses the write silently. */
export function writeStoredObject(key: string, value: unknown): void {
  try {
    localStore()?.setItem(key, JSON.stringify(value));
  } catch {
    // The change still applies for as long as the page lives.
  }
}
