// The keys the shell answers on the window: the user's shortcuts (capture
// phase, not while typing in a field), the built-in chords for opening,
// printing, saving and the interface size, and Enter for the open tool strip.
// None of them while a dialog captures a key to bind.
import { canApplyStrip, enterApplies } from "../../editor/components/ToolStrip";
import { toolStripDefs } from "../../editor/strips/toolStripDefs";
import { uiSizeStore } from "../../foundation/uiSize";
import { docTabsStore } from "../../service/documents/docTabs";
import { chordOf } from "../commands/chords";
import { keyCaptureActive } from "../commands/keyCapture";
import { shortcutStore } from "../commands/shortcutStore";
import { activeBusy } from "./busyLine";
import { runCommand } from "./runCommand";
import { applyOpenStrip } from "./strips";
import { workspaceStore } from "./workspaceStore";

/** Whether the key went to a place that takes typing. */
export function typingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest("input, textarea, select")) return true;
  const editable = target.closest("[contenteditable]");
  return editable !== null && editable.getAttribute("contenteditable") !== "false";
}

function shortcut(e: KeyboardEvent): void {
  if (keyCaptureActive()) return;
  if (e.key === "Enter") {
    enter(e);
    if (e.defaultPrevented) return;
  }
  if (typingTarget(e.target)) return;
  const chord = chordOf(e);
  if (chord === null) return;
  const command = shortcutStore.getState().commandFor(chord);
  if (command === null) return;
  e.preventDefault();
  e.stopPropagation();
  void runCommand(command);
}

const isKey = (e: KeyboardEvent, code: string, key: string) => e.code === code || e.key.toLowerCase() === key;

function builtIn(e: KeyboardEvent): void {
  if (e.defaultPrevented || keyCaptureActive()) return;
  const ctrl = e.ctrlKey || e.metaKey;
  if (ctrl && e.altKey) {
    if (e.code === "Equal" || e.code === "NumpadAdd" || e.key === "=" || e.key === "+") {
      e.preventDefault();
      uiSizeStore.getState().stepUiSize(1);
    } else if (e.code === "Minus" || e.code === "NumpadSubtract" || e.key === "-") {
      e.preventDefault();
      uiSizeStore.getState().stepUiSize(-1);
    }
    return;
  }
  if (ctrl) {
    if (isKey(e, "KeyO", "o") && !e.shiftKey) {
      e.preventDefault();
      docTabsStore.getState().openPicker();
    } else if (isKey(e, "KeyP", "p") && !e.shiftKey) {
      e.preventDefault();
      void runCommand("cut.printLayout");
    } else if (isKey(e, "KeyS", "s")) {
      e.preventDefault();
      if (!e.shiftKey) void runCommand("file.save");
      else if (activeKind() === "document") void runCommand("file.saveAs");
    } else if (e.key === "Enter") {
      enter(e);
    }
    return;
  }
  if (e.key === "Enter") enter(e);
}

function activeKind(): string | null {
  const { docs, activeId } = docTabsStore.getState();
  return docs.find((t) => t.id === activeId)?.kind ?? null;
}

/** Whether this Enter would apply the strip: from the strip's text area only with Ctrl/Cmd, else by the strip's Enter rule. */
function enterReaches(e: KeyboardEvent, strip: Element | null): boolean {
  const target = e.target instanceof Element ? e.target : null;
  if (target instanceof HTMLTextAreaElement && strip?.contains(target)) return (e.ctrlKey || e.metaKey) && !document.querySelector(".modal, dialog[open], [role='dialog']");
  return enterApplies(target, strip);
}

/**
 * Enter and Ctrl/Cmd+Enter apply the open strip (taken here, before the strip's
 * own fields see it, so that it applies once); a held key's repeats and
 * Alt+Enter are swallowed where Enter would apply, and do nothing.
 */
function enter(e: KeyboardEvent): void {
  if (e.isComposing) return;
  const { strip: id, stats } = workspaceStore.getState();
  if (id === null || activeKind() !== "document") return;
  const strip = document.querySelector(".strip");
  if (!enterReaches(e, strip)) return;
  e.preventDefault();
  e.stopPropagation();
  if (e.repeat || e.altKey) return;
  if (!canApplyStrip(toolStripDefs[id], stats.selected, activeBusy())) return;
  void applyOpenStrip();
}


/** Puts the listeners on the window; answers their removal. */
export function installShellKeys(): () => void {
  window.addEventListener("keydown", shortcut, true);
  window.addEventListener("keydown", builtIn);
  return () => {
    window.removeEventListener("keydown", shortcut, true);
    window.removeEventListener("keydown", builtIn);
  };
}
