// The rule by which the workspace may install an available update by itself,
// and the mark that keeps a version from being tried more than once in 6 hours.
import { localStore } from "../storage";

/** Local-storage key of the mark: plain text "{version}|{milliseconds since 1970}". */
export const autoUpdateTriedKey = "zeft.autoUpdate.tried";
/** Right after start the operator has not settled into work yet. */
export const autoUpdateStartWindowMs = 180_000;
/** No pointer press, key press or wheel turn for this long counts as away. */
export const autoUpdateIdleMs = 1_200_000;
/** A version that was tried is not tried again before this has passed. */
export const autoUpdateRetryPauseMs = 21_600_000;

export interface AutoUpdateFacts {
  /** The available version, or null. */
  version: string | null;
  /** The plot dialog or the plotter devices dialog is open. */
  busy: boolean;
  /** A document tab has unsaved changes. */
  dirty: boolean;
  /** The stored mark, or null. */
  tried: string | null;
  now: number;
  /** When the interface was loaded. */
  bootedAt: number;
  /** The last pointer press, key press or wheel turn. */
  lastInputAt: number;
}

/** The mark text for `version` tried at `time`. */
export function autoUpdateMark(version: string, time: number): string {
  return `${version}|${Math.trunc(time)}`;
}

/** Whether the workspace may install the available update now. */
export function shouldAutoUpdate(facts: AutoUpdateFacts): boolean {
  const { version, busy, dirty, tried, now, bootedAt, lastInputAt } = facts;
  if (!version || busy || dirty) return false;
  const [versionPart, timePart] = (tried ?? "").split("|");
  // Only decimal digits are a time: a hexadecimal, exponent or signed text never blocks.
  if (versionPart === version && timePart !== undefined && /^[0-9]+$/.test(timePart)) {
    const triedAt = Number(timePart);
    if (Number.isFinite(triedAt) && now - triedAt < autoUpdateRetryPauseMs) return false;
  }
  return now - bootedAt < autoUpdateStartWindowMs || now - lastInputAt >= autoUpdateIdleMs;
}

/** The stored mark, or null when there is none or the storage cannot be read. */
export function readAutoUpdateMark(): string | null {
  try {
    return localStore()?.getItem(autoUpdateTriedKey) ?? null;
  } catch {
    return null;
  }
}

/** Records that `version` is being tried at `time`; a failing write is dropped. */
export function writeAutoUpdateMark(version: string, time: number): void {
  try {
    localStore()?.setItem(autoUpdateTriedKey, autoUpdateMark(version, time));
  } catch {
    // Without storage the version may be tried again; nothing else is lost.
  }
}
