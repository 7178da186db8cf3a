// Printing the paper map of a job: lay it out, put its pages into the one
// print element, warn when the default printer is the cutter, and open the
// print dialog. Printing never throws to its caller.
import { errorText, log } from "../../foundation/log";
import { openPrintDialog, printFailedPrefix } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { currentUnits, type UnitSystem } from "../../foundation/units";
import type { Contour } from "../bridge/types";
import { defaultPrinterWarning, lastDefaultPrinter } from "./defaultPrinter";
import { computePrintLayout, maxMapPages, type PartName, type PrintBlank, type PrintLayout } from "./layout";
import { printOrientationStore } from "./orientation";
import { listPage, mapPage, pageRule } from "./pages";
import { materialShown } from "../../editor/blanks/materialBlank";

/** The id of the one element that prints. */
export const printElementId = "zeft-print";

/** What a print of the map is made from. */
export interface PrintSheet {
  /** Document inches, already placed. */
  contours: readonly Contour[];
  blank: PrintBlank;
  title: string;
  scopeLabel: string;
  machine: string | null;
  material: string | null;
  copies: number;
  filmSqft: number | null;
  datum: "bottom" | "top" | "centre" | null;
  system: UnitSystem;
  /** Item id → its number and name. */
  names?: ReadonlyMap<string, PartName> | Readonly<Record<string, PartName>>;
  /** One map page however long the job. */
  oneSheet?: boolean;
  onWarn?: (sentence: string) => void;
  onProblem?: (sentence: string) => void;
}

export interface PrintResult {
  /** Map pages, and the list page when there is one. */
  pages: number;
  parts: number;
  /** Whether the print went to the printer: not when the dialog was cancelled or refused, or the print failed. */
  printed: boolean;
}

/**
 * Replaces the print element with a new one holding `content` and the @page
 * rule; the element stays hidden on screen (the style sheet shows it in print only).
 */
export function replacePrintElement(rule: string, content: readonly Node[], attributes: Record<string, string> = {}): HTMLElement {
  document.getElementById(printElementId)?.remove();
  const holder = document.createElement("div");
  holder.id = printElementId;
  holder.setAttribute("aria-hidden", "true");
  for (const [k, v] of Object.entries(attributes)) holder.setAttribute(k, v);
  const style = document.createElement("style");
  style.textContent = rule;
  holder.append(style, ...content);
  document.body.append(holder);
  return holder;
}

/** Warns of a plotter or RIP as default printer; the warning goes to `onWarn`, else to `onProblem`. */
export function warnOfDefaultPrinter(onWarn?: (s: string) => void, onProblem?: (s: string) => void): void {
  const warning = defaultPrinterWarning();
  if (warning === null) return;
  log.warn("print: default printer is a plotter or a RIP", { printer: lastDefaultPrinter() });
  (onWarn ?? onProblem)?.(warning);
}

/**
 * Opens the print dialog; true once the print went to the printer. A cancelled
 * dialog says nothing; a refused dialog or a failed print is logged and said to
 * `onProblem`, never thrown.
 */
export async function printOrSay(onProblem?: (s: string) => void): Promise<boolean> {
  try {
    return (await openPrintDialog()) === "printed";
  } catch (thrown) {
    if (typeof thrown === "string" && thrown.startsWith(printFailedPrefix)) {
      log.error("print failed", { error: thrown });
      onProblem?.(translate("Nothing was printed — {reason}.", { reason: thrown.slice(printFailedPrefix.length).replace(/\.+$/, "") }));
      return false;
    }
    log.error("print refused", { error: errorText(thrown) });
    onProblem?.(translate("This computer would not open a print dialog."));
    return false;
  }
}

function buildPages(layout: PrintLayout, sheet: PrintSheet): HTMLElement[] {
  const printedAt = new Date();
  const text = {
    title: sheet.title,
    scopeLabel: sheet.scopeLabel,
    machine: sheet.machine,
    material: sheet.material,
    copies: sheet.copies,
    filmSqft: sheet.filmSqft,
    datum: sheet.datum,
    system: sheet.system,
    printedAt,
  };
  const pages = layout.pages.map((page) => mapPage(layout, page, text));
  if (layout.listed.length > 0) pages.push(listPage(layout, sheet.title));
  return pages;
}

/** Prints the map of a job. Null when there is nothing to print (the caller says so in its own words). */
export async function printNestLayout(sheet: PrintSheet): Promise<PrintResult | null> {
  const layout = computePrintLayout(
    sheet.contours,
    sheet.blank,
    sheet.oneSheet ? 1 : maxMapPages,
    sheet.names,
    printOrientationStore.getState().orientation,
  );
  if (layout === null) return null;
  const pages = buildPages(layout, sheet);
  replacePrintElement(pageRule(layout.orientation), pages, { "data-orientation": layout.orientation });
  log.info("print layout", { pages: pages.length, parts: layout.parts.length, orientation: layout.orientation });
  warnOfDefaultPrinter(sheet.onWarn, sheet.onProblem);
  const printed = await printOrSay(sheet.onProblem);
  return { pages: pages.length, parts: layout.parts.length, printed };
}

/** The cut scopes of the editor. */
export type PrintScope = "selection" | "blank";

/** The blank as the editor keeps it (only what a print reads). */
export interface EditorBlank extends PrintBlank {
  material: string;
}

/** The editor members a print of the map reads. */
export interface PrintLayoutEditor {
  currentBlank(): EditorBlank | null;
  cutGeometry(scope: PrintScope): { contours: Contour[] };
  partRows(): ReadonlyArray<{ id: string; customName: string | null }>;
}

/** The parts of a sheet that the editor fills in itself. */
export type PrintSheetOptions = Omit<PrintSheet, "contours" | "blank" | "material" | "names" | "system"> & {
  system?: UnitSystem;
};

/** The move that lays the job against the machine's datum, in inches. */
export type PrintOffset = (contours: readonly Contour[], blank: PrintBlank) => readonly [number, number];

/**
 * Prints the map of what a cut of `scope` would cover, on the editor's current
 * blank, shifted by `offset` when given; parts with a name of their own are
 * numbered by their row. Null without a blank of positive size.
 */
export async function printLayoutFor(
  editor: PrintLayoutEditor,
  scope: PrintScope,
  options: PrintSheetOptions,
  offset?: PrintOffset,
): Promise<PrintResult | null> {
  const blank = editor.currentBlank();
  if (blank === null || !(blank.widthIn > 0) || !(blank.heightIn > 0)) return null;
  let contours = editor.cutGeometry(scope).contours;
  if (offset !== undefined) {
    const [dx, dy] = offset(contours, blank);
    if (dx !== 0 || dy !== 0) {
      contours = contours.map((c) => ({ ...c, points: c.points.map(([x, y]): [number, number] => [x + dx, y + dy]) }));
    }
  }
  const names = new Map<string, PartName>();
  editor.partRows().forEach((row, i) => {
    const name = row.customName?.trim() ?? "";
    if (name !== "") names.set(row.id, { number: i + 1, name });
  });
  const material = blank.material.trim() === "" ? null : materialShown(blank.material);
  return printNestLayout({
    ...options,
    system: options.system ?? currentUnits(),
    contours,
    blank: { widthIn: blank.widthIn, heightIn: blank.heightIn, atYIn: blank.atYIn },
    material,
    names,
  });
}

/** The notice after a print: how many parts on how many A4 pages. */
export function layoutSentNotice(result: Pick<PrintResult, "parts" | "pages">): string {
  return translate("Layout sent to the printer — {n} part(s) on {pages}.", {
    n: result.parts,
    pages: translate("{n} A4 page(s)", { n: result.pages }),
  });
}
