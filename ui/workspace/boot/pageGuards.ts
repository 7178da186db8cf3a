// The page-wide guards installed once at boot: the browser's clipboard only in
// text fields (the editor keeps its own), no reload from the keyboard (it would
// close every open file), a question before leaving the page with a document
// open, and no browser context menu (the canvas draws its own).
import { notify } from "../../foundation/notices";
import { docTabsStore } from "../../service/documents/docTabs";
import { chordOf } from "../commands/chords";
import { keyCaptureActive } from "../commands/keyCapture";
import { shortcutStore } from "../commands/shortcutStore";

export const f5Warning = "F5 does not reload here — it would close every open file. Zoom Out is F6.";
export const reloadWarning = "Reload is off here — it would close every open file.";

/** Input types that take typed text; the others (check boxes, buttons, files…) are not text fields. */
const textInputTypes = new Set(["", "text", "search", "url", "tel", "email", "password", "number"]);

/** True for a text input, a text area or an element whose content is editable. */
export function isTextTarget(target: EventTarget | null): boolean {
  if (target === null || typeof (target as { tagName?: unknown }).tagName !== "string") return false;
  const element = target as HTMLElement;
  const tag = element.tagName.toUpperCase();
  if (tag === "TEXTAREA") return true;
  if (tag === "INPUT") return textInputTypes.has((element.getAttribute("type") ?? "").toLowerCase());
  if (element.isContentEditable === true) return true;
  return element.closest?.("[contenteditable]:not([contenteditable='false'])") != null;
}

/** Cancels the browser's copy, cut and paste outside text fields. */
export function clipboardGuard(event: Event): void {
  if (!isTextTarget(event.target)) event.preventDefault();
}

export type ReloadKey = "f5" | "r";

/** "f5" for F5, "r" for the physical key R with Control or Command, else null. */
export function reloadKeyOf(event: KeyboardEvent): ReloadKey | null {
  if (event.code === "F5" || (event.code === "" && event.key === "F5")) return "f5";
  if (event.code === "KeyR" && (event.ctrlKey || event.metaKey)) return "r";
  return null;
}

/**
 * The reload keys never reload the page. A chord the user bound to a command is
 * left to the workspace's own key handler; otherwise a warning says why nothing
 * happened, once per press however long the key is held. While a dialog
 * captures a key to bind, the press is that dialog's (which also keeps it from
 * reloading).
 */
export function reloadGuard(event: KeyboardEvent): void {
  if (keyCaptureActive()) return;
  const key = reloadKeyOf(event);
  if (key === null) return;
  event.preventDefault();
  if (event.repeat) return;
  const chord = chordOf(event) ?? (key === "f5" ? "F5" : null);
  if (chord !== null && shortcutStore.getState().commandFor(chord) !== null) return;
  notify(key === "f5" ? f5Warning : reloadWarning, "warn");
}

/** True while at least one document tab is open, saved or not. */
export function leavingLosesDocuments(): boolean {
  return docTabsStore.getState().docs.some((tab) => tab.kind === "document");
}

/** Asks the browser to confirm leaving the page while a document tab is open. */
export function beforeUnloadGuard(event: BeforeUnloadEvent): void {
  if (!leavingLosesDocuments()) return;
  event.preventDefault();
  // Older engines ask only when a return value is set.
  event.returnValue = "";
}

export function contextMenuGuard(event: Event): void {
  event.preventDefault();
}

const clipboardEvents = ["copy", "cut", "paste"] as const;

/** Step 1 of the boot: the clipboard guard on the document; answers its removal. */
export function installClipboardGuard(doc: Document): () => void {
  for (const name of clipboardEvents) doc.addEventListener(name, clipboardGuard);
  return () => {
    for (const name of clipboardEvents) doc.removeEventListener(name, clipboardGuard);
  };
}

/** Step 2: the reload keys, caught before anything else sees them, and the question on leaving. */
export function installReloadGuard(win: Window): () => void {
  win.addEventListener("keydown", reloadGuard, true);
  win.addEventListener("beforeunload", beforeUnloadGuard);
  return () => {
    win.removeEventListener("keydown", reloadGuard, true);
    win.removeEventListener("beforeunload", beforeUnloadGuard);
  };
}

/** Step 3: no browser context menu anywhere on the page. */
export function installContextMenuGuard(doc: Document): () => void {
  doc.addEventListener("contextmenu", contextMenuGuard, true);
  return () => doc.removeEventListener("contextmenu", contextMenuGuard, true);
}
