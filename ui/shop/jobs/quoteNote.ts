// A quote note as the jobs page holds it: the sheet input kept with it (its
// date restored from the stored text), and whether any line has a price.
import type { QuoteSheetInput } from "../quote/sheet";

/** The kept sheet input of a note, or null for a note saved before the proposal itself was kept. */
export function keptSheet(quote: unknown): QuoteSheetInput | null {
  if (quote === null || typeof quote !== "object") return null;
  const q = quote as Record<string, unknown>;
  if (!Array.isArray(q.sections)) return null;
  const today = q.today instanceof Date ? q.today : new Date(typeof q.today === "string" || typeof q.today === "number" ? q.today : Number.NaN);
  return { ...(q as unknown as QuoteSheetInput), today: Number.isNaN(today.getTime()) ? new Date() : today };
}

/** Lines of a kept sheet, and how many of them carry a price. */
export function sheetLineCounts(sheet: QuoteSheetInput): { lines: number; priced: number } {
  let lines = 0;
  let priced = 0;
  for (const section of sheet.sections) {
    for (const line of section.lines) {
      lines += 1;
      if (typeof line.price === "number" && Number.isFinite(line.price)) priced += 1;
    }
  }
  return { lines, priced };
}
