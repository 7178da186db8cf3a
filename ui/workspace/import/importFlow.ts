// Importing chosen files into tabs: each file is read in memory, registered as
// an imported pattern and opened, and the user hears once what came of it:
// success only once the drawing opened in its tab.
import { notify, reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { emptyFileDetail } from "../../editor/components/EditorCanvas";
import { sizeShown } from "../../foundation/shownUnits";
import { drawnSizeIn } from "../../editor/engine/EditorEngine";
import { parseLengthIn } from "../../editor/document/readPatternSvg";
import { addImportedEntry } from "../../service/documents/catalogue";
import { docTabsStore } from "../../service/documents/docTabs";
import { whenTabOpened, type TabOpening } from "../shell/tabOpenings";
import type { ImportedDrawing } from "./drawing";
import { isImportError } from "./importError";
import { importFile } from "./importFile";

/** At most this many files are read from one choice. */
export const importBatchLimit = 20;

/** The largest file read for import: anything above is refused before a byte of it is read. */
export const importSizeLimit = 256 * 1024 * 1024;

/** The file the chooser handed over: its name, its size in bytes and a way to read its bytes. */
export interface ChosenFile {
  readonly name: string;
  readonly size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** The pattern's title: the name less its last extension, or the whole name when that leaves nothing. */
export function importTitle(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  if (dot <= 0) return fileName;
  return fileName.slice(0, dot);
}

/**
 * " — <w> × <h> <unit>": the size of the outlines the file draws (what is cut;
 * `drawnIn` when the opened drawing already measured them), else the size its
 * root declares, or nothing when neither can be read.
 */
export function importSizeText(markup: string, drawnIn?: { widthIn: number; heightIn: number } | null): string {
  const drawn = drawnIn ?? drawnSizeIn(markup);
  if (drawn !== null && drawn.widthIn > 0 && drawn.heightIn > 0) return ` — ${sizeShown(drawn.widthIn, drawn.heightIn, "normal")}`;
  const root = /<(?:[A-Za-z_][\w.-]*:)?svg\b([^>]*)>/i.exec(markup);
  if (root === null) return "";
  const attribute = (name: string): string | null =>
    new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`).exec(root[1] ?? "")?.slice(1).find((v) => v !== undefined) ?? null;
  const width = parseLengthIn(attribute("width"));
  const height = parseLengthIn(attribute("height"));
  if (width === null || height === null) return "";
  return ` — ${sizeShown(width, height, "normal")}`;
}

/** Opens the imported pattern: the active picker becomes it, otherwise it gets a new tab. */
function openImported(patternId: string): string | null {
  const tabs = docTabsStore.getState();
  const active = tabs.docs.find((t) => t.id === tabs.activeId);
  if (active?.kind === "picker") return tabs.resolve(active.id, patternId);
  return tabs.open(patternId);
}

type Outcome =
  | { readonly kind: "opened"; readonly drawing: ImportedDrawing; readonly sizeIn?: { widthIn: number; heightIn: number } | null }
  | { readonly kind: "unopened"; readonly why?: string }
  | { readonly kind: "refused"; readonly text: string }
  | { readonly kind: "failed"; readonly error: unknown };

/** A file read and given a tab, whose drawing is still opening there. */
type Opening = { readonly kind: "opening"; readonly drawing: ImportedDrawing; readonly tabId: string };

/** Why the tab did not show the drawing, translated; null when it did (or no tab stack opens it here). */
function notShown(opening: TabOpening | null, file: ChosenFile): string | null {
  if (opening === null || opening.kind === "open") return null;
  if (opening.kind === "failed") return opening.message;
  if (opening.kind === "empty") return translate(emptyFileDetail, { file: importTitle(file.name) });
  return translate("Its tab was closed before the drawing opened.");
}

/** The outcome once the drawing of `opening` has opened in its tab, or did not. */
async function opened(opening: Opening, file: ChosenFile): Promise<Outcome> {
  const tab = await whenTabOpened(opening.tabId);
  const why = notShown(tab, file);
  if (why !== null) return { kind: "unopened", why };
  // The opened drawing measured its outlines; measuring the markup again would read it a second time.
  return { kind: "opened", drawing: opening.drawing, sizeIn: tab?.kind === "open" ? tab.sizeIn : undefined };
}

/** Reads the file and opens it in a tab; its drawing then opens there. */
async function importOne(file: ChosenFile): Promise<Opening | Exclude<Outcome, { kind: "opened" }>> {
  if (file.size > importSizeLimit) {
    return { kind: "refused", text: translate("{file} is larger than 256 MB — import a smaller file.", { file: file.name }) };
  }
  let drawing: ImportedDrawing;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    drawing = importFile(bytes, file.name);
  } catch (error) {
    if (isImportError(error)) {
      return { kind: "refused", text: error.detail === "" ? error.message : `${error.message} ${error.detail}` };
    }
    return { kind: "failed", error };
  }
  const entry = addImportedEntry(importTitle(file.name), drawing.markup);
  const tabId = openImported(entry.id);
  return tabId === null ? { kind: "unopened" } : { kind: "opening", drawing, tabId };
}

const couldNotRead = (name: string) => translate("Could not read {name}", { name });

/** One file, with its own notices. */
async function importSingle(file: ChosenFile): Promise<void> {
  const read = await importOne(file);
  const outcome = read.kind === "opening" ? await opened(read, file) : read;
  switch (outcome.kind) {
    case "opened": {
      const { drawing, sizeIn } = outcome;
      notify(
        translate("Imported {format}: {n} contour(s){size}. Check the size against the real part.", {
          format: drawing.format,
          n: drawing.contours,
          size: importSizeText(drawing.markup, sizeIn),
        }),
      );
      for (const note of drawing.notes) notify(note, "warn");
      return;
    }
    case "unopened":
      notify(translate("{name} — could not be opened.", { name: file.name }), "error", outcome.why);
      return;
    case "refused":
      notify(outcome.text, "warn");
      return;
    case "failed":
      reportFailure(outcome.error, couldNotRead(file.name));
      return;
  }
}

/** Several files, each into its own tab, with one summary. */
async function importSeveral(files: readonly ChosenFile[]): Promise<void> {
  const taken = files.slice(0, importBatchLimit);
  const failed: string[] = [];
  const notes: string[] = [];
  let shown = 0;
  // Each file is read and given its tab in turn; their drawings open meanwhile.
  const outcomes: Array<Promise<Outcome>> = [];
  for (const file of taken) {
    const read = await importOne(file);
    outcomes.push(read.kind === "opening" ? opened(read, file) : Promise.resolve(read));
  }
  for (const [i, outcome] of (await Promise.all(outcomes)).entries()) {
    if (outcome.kind === "opened") {
      shown += 1;
      for (const note of outcome.drawing.notes) if (!notes.includes(note)) notes.push(note);
      continue;
    }
    const name = (taken[i] as ChosenFile).name;
    failed.push(name);
    if (outcome.kind === "failed") console.error(`Could not read ${name}`, outcome.error);
  }
  notify(
    translate("Opened {n} of {total} file(s), each in its own tab. Check the sizes against the real parts.", {
      n: shown,
      total: taken.length,
    }),
    shown > 0 ? "success" : "warn",
  );
  if (failed.length > 0) {
    notify(translate("Could not read: {names}. Open them one at a time to see why.", { names: failed.join(", ") }), "warn");
  }
  if (files.length > importBatchLimit) {
    notify(translate("Only the first {n} files were opened. Select the rest and import them next.", { n: importBatchLimit }), "warn");
  }
  for (const note of notes) notify(note, "warn");
}

/** Imports what the chooser handed over: one file with its own notices, several with a summary. */
export async function importChosenFiles(files: readonly ChosenFile[]): Promise<void> {
  if (files.length === 0) return;
  if (files.length === 1) await importSingle(files[0] as ChosenFile);
  else await importSeveral(files);
}
