// The commands whose logic lives in the workspace: Check for Updates, Print
// Layout and Widen Blank to Fit.
import { inDesktopShell } from "../../foundation/bridge";
import { notify } from "../../foundation/notices";
import { productVersion } from "../../foundation/product";
import { translate } from "../../foundation/translate";
import { currentUnits, formatLength } from "../../foundation/units";
import { checkForUpdate } from "../../foundation/update/updateFlow";
import { updateStore } from "../../foundation/update/updateStore";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { blanksStore } from "../../editor/blanks/blanksStore";
import { gripMarginIn, rollMarginIn, rollNominalIn } from "../../editor/blanks/materialBlank";
import { noDocumentWarning } from "../../editor/strips/applyToolStrip";
import { loadPlotDialogSettings } from "../../cutting/job/dialogSettings";
import { machinesStore } from "../../cutting/machines/machinesStore";
import { layoutSentNotice, printLayoutFor } from "../../cutting/print/printLayout";
import { docTabsStore } from "../../service/documents/docTabs";
import { currentEngine, workspaceStore } from "./workspaceStore";

export const browserUpdateText = "Updates are handled by the installed application — a browser cannot replace its own binary.";
export const noBlankSetText = "No blank set — Layout → Material Blanks.";
export const nothingOnFilmText = "Nothing is on the film — nest the parts or use Layout → Place Pattern on Blank first.";

/** Help → Check for Updates: a manual check, then what it found. */
export async function checkForUpdates(): Promise<void> {
  if (!inDesktopShell) {
    notify(browserUpdateText, "warn");
    return;
  }
  notify("Checking for updates…", "info");
  await checkForUpdate({ manual: true });
  const { stage, version, error } = updateStore.getState();
  if (stage === "available") notify(translate("Version {version} is available — use the button in the title bar to install it.", { version: version ?? "" }), "info");
  else if (stage === "current") notify(translate("This build is current — version {version}.", { version: productVersion }), "success");
  else if (stage === "failed") {
    const reason = error !== null && error.trim() !== "" ? error : translate("no reason given");
    notify(translate("Could not check for updates — {error}.", { error: reason.replace(/\.+$/, "") }), "warn");
  }
}

/** File → Print Layout (Ctrl+P): the map of the active blank's parts on A4. */
export async function printLayout(): Promise<void> {
  const engine = currentEngine();
  if (!engine) {
    notify(noDocumentWarning, "warn");
    return;
  }
  const blank = engine.currentBlank();
  if (blank === null || !(blank.widthIn > 0) || !(blank.heightIn > 0)) {
    notify(noBlankSetText, "warn");
    return;
  }
  const { activeId, docs } = docTabsStore.getState();
  const tab = docs.find((t) => t.id === activeId);
  const machineActive = machinesStore.getState().active() !== null;
  const result = await printLayoutFor(engine, "blank", {
    title: tab && tab.kind === "document" ? tab.title : translate("Untitled"),
    scopeLabel: translate("the parts on the blank"),
    machine: null,
    copies: 1,
    filmSqft: null,
    datum: machineActive ? workspaceStore.getState().acrossDatum : null,
    system: currentUnits(),
    oneSheet: loadPlotDialogSettings().printOneSheet,
    onWarn: (s) => notify(s, "warn"),
    onProblem: (s) => notify(s, "warn"),
  });
  // With a blank, nothing to print means nothing lies on it.
  if (result === null || result.parts === 0) notify(nothingOnFilmText, "warn");
  else if (result.printed) notify(layoutSentNotice(result), "success");
}

const width = (inches: number) => formatLength(inches, "coarse");

/** Layout → Widen Blank to Fit: the blank as wide across the roll as the widest part needs. */
export function widenBlankToFit(engine: EditorEngine): void {
  const store = blanksStore.getState();
  const blank = store.active() ?? store.blanks[0] ?? null;
  if (blank === null) {
    notify("No blank set — Layout → Material Blanks", "warn");
    return;
  }
  const needed = engine.neededBlankWidthIn();
  if (needed === null) {
    notify(translate("Every part already fits across the {width} blank", { width: width(blank.heightIn) }), "success");
    return;
  }
  const roll = rollNominalIn(blank.material);
  if (roll !== null && needed > roll) {
    notify(
      translate("That part needs {needed} across — wider than the {roll} film on this roll. It needs wider film.", { needed: width(needed), roll: width(roll) }),
      "warn",
    );
    return;
  }
  if (needed <= blank.heightIn) {
    notify("The blank is already wide enough", "success");
    return;
  }
  const old = width(blank.heightIn);
  store.update(blank.id, { heightIn: needed });
  const after = blanksStore.getState();
  engine.setBlanks(after.blanks, after.activeId);
  const vars = { old, new: width(needed) };
  if (roll !== null && needed > roll - gripMarginIn) {
    notify(
      translate(
        "Blank widened {old} → {new} — that is inside the last {grip} of the roll, where the film is gripped and the edge is rarely straight. It will cut, and only cut true if the film is loaded square and held flat.",
        { ...vars, grip: width(gripMarginIn) },
      ),
      "warn",
    );
  } else if (roll !== null && needed > roll - rollMarginIn) {
    notify(
      translate("Blank widened {old} → {new} — past the {safe} safe width for this roll. Only cut this if you can hold the film flat to the edge.", {
        ...vars,
        safe: width(roll - rollMarginIn),
      }),
      "warn",
    );
  } else notify(translate("Blank widened from {old} to {new} across the roll", vars), "success");
}
