// The patterns opened lately on this computer (`zeft.recent.v1`): newest
// first, one entry per pattern id, at most 12. The Home tab lists them.
import { localStore, writeStoredObject } from "../../foundation/storage";

export const recentStorageKey = "zeft.recent.v1";
export const recentCap = 12;

export interface RecentFile {
  patternId: string;
  title: string;
  library: string;
  /** The pattern lives on the service (false: bundled or imported). */
  remote: boolean;
  /** ISO time of the opening. */
  openedAt: string;
}

function toRecent(value: unknown): RecentFile | null {
  if (value === null || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  if (typeof v.patternId !== "string") return null;
  return {
    patternId: v.patternId,
    title: typeof v.title === "string" ? v.title : "",
    library: typeof v.library === "string" ? v.library : "",
    remote: v.remote === true,
    openedAt: typeof v.openedAt === "string" ? v.openedAt : "",
  };
}

/** The stored list, one entry per id; entries without a text `patternId` are dropped, unreadable storage reads as empty. */
export function readRecentFiles(): RecentFile[] {
  try {
    const raw = localStore()?.getItem(recentStorageKey);
    if (raw === null || raw === undefined) return [];
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    const seen = new Set<string>();
    const out: RecentFile[] = [];
    for (const value of parsed) {
      const recent = toRecent(value);
      if (!recent || seen.has(recent.patternId)) continue;
      seen.add(recent.patternId);
      out.push(recent);
    }
    return out;
  } catch {
    return [];
  }
}

/** Puts a pattern first (dropping its older entry and anything past the cap); answers the new list. */
export function addRecentFile(entry: Omit<RecentFile, "openedAt">, openedAt: Date = new Date()): RecentFile[] {
  const first: RecentFile = {
    patternId: entry.patternId,
    title: entry.title,
    library: entry.library,
    remote: entry.remote,
    openedAt: openedAt.toISOString(),
  };
  const list = [first, ...readRecentFiles().filter((r) => r.patternId !== entry.patternId)].slice(0, recentCap);
  writeStoredObject(recentStorageKey, list);
  return list;
}

/** The recent-files list as the workspace uses it. */
export const recentFiles = { storageKey: recentStorageKey, cap: recentCap, read: readRecentFiles, add: addRecentFile } as const;
