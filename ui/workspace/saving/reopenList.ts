// The tabs to open again after an update restarts the program: written just
// before the install, read once at the next start and deleted at once. It is
// good for 30 minutes.
import { localStore, readStoredObject, writeStoredObject } from "../../foundation/storage";
import { findCatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore } from "../../service/documents/docTabs";

export const reopenStorageKey = "zeft.reopen.v1";
/** How long the list stays good, ms. */
export const reopenLifetimeMs = 1_800_000;
/** At most this many tabs open again. */
export const reopenMax = 20;

/** Writes {at: now, ids}, repeats and empty ids dropped. */
export function writeReopenList(ids: readonly (string | null | undefined)[], now: number = Date.now()): void {
  const kept: string[] = [];
  for (const id of ids) if (typeof id === "string" && id !== "" && !kept.includes(id)) kept.push(id);
  writeStoredObject(reopenStorageKey, { at: now, ids: kept });
}

/** Reads the list and deletes it; nothing when unreadable, malformed, too old or dated in the future. */
export function takeReopenList(now: number = Date.now()): string[] {
  const stored = readStoredObject(reopenStorageKey);
  try {
    localStore()?.removeItem(reopenStorageKey);
  } catch {
    // Read once either way: this run does not look again.
  }
  if (stored === null) return [];
  const { at, ids } = stored;
  if (typeof at !== "number" || !Number.isFinite(at) || at > now || now - at > reopenLifetimeMs) return [];
  if (!Array.isArray(ids)) return [];
  return ids.filter((id): id is string => typeof id === "string" && id !== "").slice(0, reopenMax);
}

/** Opens the listed patterns in tabs, one after another; ids that cannot be found are skipped. */
export async function reopenTabs(ids: readonly string[]): Promise<void> {
  for (const id of ids) {
    try {
      const entry = await findCatalogueEntry(id);
      if (entry) docTabsStore.getState().open(entry.id);
    } catch {
      // Not found: skipped.
    }
  }
}
