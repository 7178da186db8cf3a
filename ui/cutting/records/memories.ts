// What the page remembers of recent cuts while it lives: when each plotter
// stream was last sent, and the printable sheet of each cut record.
import type { PrintSheet } from "../print/printLayout";

/** An earlier send of the same stream counts for this long. */
export const sentJobWindowMs = 3_600_000;

const sentAt = new Map<string, number>();

export const sentJobMemory = {
  record(sha256: string, time: number = Date.now()): void {
    sentAt.set(sha256, time);
  },
  /** The time of the earlier send of this stream within the hour, else null (an older one is forgotten). */
  lookup(sha256: string, now: number = Date.now()): number | null {
    const time = sentAt.get(sha256);
    if (time === undefined) return null;
    if (now - time > sentJobWindowMs) {
      sentAt.delete(sha256);
      return null;
    }
    return time;
  },
  clear(): void {
    sentAt.clear();
  },
};

/** A cut's printable sheet, without the callbacks of one print. */
export type CutSheet = Omit<PrintSheet, "onWarn" | "onProblem">;

const sheets = new Map<string, CutSheet>();

export const cutSheetMemory = {
  remember(jobId: string, sheet: CutSheet): void {
    sheets.set(jobId, sheet);
  },
  recall(jobId: string): CutSheet | null {
    return sheets.get(jobId) ?? null;
  },
  clear(): void {
    sheets.clear();
  },
};
