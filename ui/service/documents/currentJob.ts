// The current customer job, which new document tabs take as their project.
// Local storage keeps it across starts under "zeft.job.v1".
import { create } from "zustand";
import { localStore } from "../../foundation/storage";

export const currentJobKey = "zeft.job.v1";

export interface CurrentJob {
  id: string;
  name: string;
}

/** The stored job, or null for nothing stored, bad JSON, or a job without a text id and name. */
export function readStoredJob(): CurrentJob | null {
  try {
    const raw = localStore()?.getItem(currentJobKey);
    if (raw === null || raw === undefined) return null;
    const parsed = JSON.parse(raw) as { id?: unknown; name?: unknown } | null;
    if (parsed === null || typeof parsed !== "object") return null;
    if (typeof parsed.id !== "string" || typeof parsed.name !== "string") return null;
    return { id: parsed.id, name: parsed.name };
  } catch {
    return null;
  }
}

function storeJob(job: CurrentJob | null): void {
  try {
    const storage = localStore();
    if (job === null) storage?.removeItem(currentJobKey);
    else storage?.setItem(currentJobKey, JSON.stringify(job));
  } catch {
    // The job still holds for as long as the page lives.
  }
}

export interface CurrentJobState {
  job: CurrentJob | null;
  setJob(job: CurrentJob | null): void;
  /** Renames the current job when it has this id and another name. */
  rename(id: string, name: string): void;
}

export const currentJobStore = create<CurrentJobState>()((set, get) => ({
  job: readStoredJob(),
  setJob(job) {
    const next = job === null ? null : { id: job.id, name: job.name };
    storeJob(next);
    set({ job: next });
  },
  rename(id, name) {
    const job = get().job;
    if (!job || job.id !== id || job.name === name) return;
    const next = { id, name };
    storeJob(next);
    set({ job: next });
  },
}));

export function currentJob(): CurrentJob | null {
  return currentJobStore.getState().job;
}
