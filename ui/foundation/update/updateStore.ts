// Where the program's own update stands, for the whole page. The workspace's
// title bar reads it ("Update to {version}", "Installing…" with a percentage,
// "Restarting…"); the update flow writes it.
import { create } from "zustand";

export type UpdateStage =
  /** Nothing known; also outside the desktop shell and after a failed automatic check. */
  | "idle"
  /** A check is running. */
  | "checking"
  /** The check found nothing newer. */
  | "current"
  /** An update was found; `version` and `notes` describe it. */
  | "available"
  /** The package is being downloaded and installed. */
  | "installing"
  /** Installed; the program is relaunching. */
  | "ready"
  /** A manual check or an install failed; `error` says why. */
  | "failed";

export interface UpdateFields {
  stage: UpdateStage;
  /** The version offered by the last successful check. */
  version: string | null;
  /** That release's notes. */
  notes: string | null;
  /** Install progress, 0 to 100; null while the package size is not known. */
  progress: number | null;
  /** Why the last manual check or the last install failed. */
  error: string | null;
}

export interface UpdateState extends UpdateFields {
  /** Merges the given fields into the state. */
  set(fields: Partial<UpdateFields>): void;
}

export const initialUpdateFields: Readonly<UpdateFields> = {
  stage: "idle",
  version: null,
  notes: null,
  progress: null,
  error: null,
};

export const updateStore = create<UpdateState>()((set) => ({
  ...initialUpdateFields,
  set: (fields) => set(fields),
}));
