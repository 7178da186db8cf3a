// The toolbar and palette buttons, named by icon id: pointer tools are armed,
// the strip buttons open their strips, the rest act on the current engine.
import { notify } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { buttonTitle, catalogueEntry, toolModeByIcon } from "../commands/toolbar";
import { dialogKinds } from "./dialogKinds";
import { openToolStrip } from "./strips";
import { armPointerTool } from "./pointerTool";
import { currentEngine, openDialog } from "./workspaceStore";
import { noDocumentWarning } from "../../editor/strips/applyToolStrip";
import { gridStore } from "../../foundation/grid";
import type { ToolStripId } from "../../editor/strips/toolStripDefs";

export type ToolbarSource = "workspace" | "palette";

/** The strip each strip button opens. */
export const stripByButton: Readonly<Record<string, ToolStripId>> = {
  "edge-wrap": "overlap",
  outline: "outline",
  "corner-rounding": "roundCorner",
  "power-weed": "weed",
};

/** What the engine buttons call. */
export const engineButtons: Readonly<Record<string, (engine: EditorEngine) => unknown>> = {
  "rotate-90": (e) => e.rotate(90),
  "rotate-minus-90": (e) => e.rotate(-90),
  "horizontal-mirror": (e) => e.mirror("h"),
  "vertical-mirror": (e) => e.mirror("v"),
  "combine-paths": (e) => e.makePath(),
  "break-apart": (e) => e.breakPath(),
  group: (e) => e.group(),
  ungroup: (e) => e.ungroup(),
  back: (e) => e.undo(),
  forward: (e) => e.redo(),
  alignment: (e) => e.alignTo("centerH"),
  "alignment-board": (e) => e.alignTo("centerV"),
  duplicate: (e) => e.duplicate(),
  copy: (e) => e.copy(),
  cut: (e) => e.cut(),
  paste: (e) => e.paste(),
  "zoom-to-selected-object": (e) => e.fitSelection(),
  "show-grid": (e) => {
    gridStore.getState().toggle();
    e.setShowGrid(gridStore.getState().on, true);
  },
  "zoom-to-fit": (e) => e.fitPage(),
  delete: (e) => e.remove(),
  "basic-weld": (e) => e.weldSelection("union"),
};

/** A button's title as messages show it, translated. */
function titleOf(icon: string): string {
  const entry = catalogueEntry(icon);
  return entry ? buttonTitle(entry) : icon;
}

/** Runs the toolbar or palette button `icon`. */
export async function runToolButton(icon: string, source: ToolbarSource): Promise<void> {
  const { runCommand } = await import("./runCommand");
  if (icon === "zoom-in" || icon === "zoom-out") {
    if (source === "workspace") {
      const engine = currentEngine();
      if (!engine) notify(titleOf(icon) + translate(" — no document open."), "warn");
      else engine.zoomStep(icon === "zoom-in" ? 1 : -1);
      return;
    }
  }
  if (toolModeByIcon[icon] !== undefined) {
    armPointerTool(icon);
    return;
  }
  if (icon === "clear-nest" || icon === "group-nest") {
    const engine = currentEngine();
    if (!engine) {
      notify(noDocumentWarning, "warn");
      return;
    }
    if (icon === "clear-nest") await engine.unnest("blank");
    else engine.groupNest();
    return;
  }
  if (icon === "auto-nest") {
    openDialog(dialogKinds.autoNest);
    return;
  }
  const strip = stripByButton[icon];
  if (strip) {
    openToolStrip(strip);
    return;
  }
  if (icon === "open" || icon === "save" || icon === "save-as") {
    await runCommand(icon === "open" ? "file.open" : icon === "save" ? "file.save" : "file.saveAs");
    return;
  }
  const engine = currentEngine();
  if (!engine) {
    notify(titleOf(icon) + translate(" — no document open."), "warn");
    return;
  }
  const run = engineButtons[icon];
  if (run) await run(engine);
  else notify(titleOf(icon) + translate(" — not built yet."), "warn");
}
