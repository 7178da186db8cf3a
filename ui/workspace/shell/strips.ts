// Opening and closing the tool strips, keeping the armed button in step with
// the engine's tool, and running a strip's Apply, extras and live fields on
// the current engine.
import { reportFailure } from "../../foundation/notices";
import { currentUnits, formatLengthNumber, subscribeUnits, type UnitSystem } from "../../foundation/units";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { applyStripChange, applyStripExtra, applyToolStrip, stripChanges } from "../../editor/strips/applyToolStrip";
import { previewTraceStrip } from "../../editor/trace/traceStrip";
import { convertStripValues, initialStripValues } from "../../editor/strips/stripValues";
import { toolStripDefs, type ToolStripId } from "../../editor/strips/toolStripDefs";
import { currentEngine, workspaceStore } from "./workspaceStore";

/** The toolbar button armed for each engine tool the engine can report. */
export const buttonByEngineTool: Readonly<Record<string, string>> = {
  select: "select-tool",
  move: "move",
  pan: "pan",
  node: "node-editing",
  measure: "measurement",
  resize: "resize-tool",
  text: "text-tool",
  pencil: "pen",
  slice: "slice-tool",
};

/** The engine tool a strip belongs to; the other strips belong to none. */
export const stripEngineTool: Partial<Record<ToolStripId, string>> = {
  node: "node",
  slice: "slice",
  text: "text",
  overlap: "edge",
  outline: "contour",
};

/** The engine tools the strips work with; closing such a strip returns to Select. */
const stripTools = new Set(["edge", "node", "slice", "contour"]);

/** The button armed when a strip opens, and the engine tool it sets. */
const openingTool: Partial<Record<ToolStripId, { button: string; tool: string }>> = {
  overlap: { button: "edge-wrap", tool: "edge" },
  outline: { button: "outline", tool: "contour" },
};

let stripUnits: UnitSystem = currentUnits();

/** The Text strip's values from the selected text, over the defaults. */
function textValues(engine: EditorEngine | null, values: Record<string, string>, units: UnitSystem): Record<string, string> {
  const spec = engine?.content ? engine.selectedTextSpec() : null;
  if (!spec) return values;
  return {
    ...values,
    text: spec.text,
    font: spec.fontId,
    size: formatLengthNumber(spec.sizeIn, "fine", units),
    tracking: formatLengthNumber(spec.trackingIn, "fine", units),
    spacing: String(spec.lineSpacing),
    align: spec.align,
  };
}

let textKey: number | null = null;

/** Opens strip `id` with fresh values (the Text strip filled from the selected text). */
export function openToolStrip(id: ToolStripId, overrides: Readonly<Record<string, string>> = {}): void {
  const engine = currentEngine();
  stripUnits = currentUnits();
  let values = initialStripValues(toolStripDefs[id], stripUnits);
  if (id === "text") {
    values = textValues(engine, values, stripUnits);
    textKey = engine?.content ? engine.selectedTextKey() : null;
  }
  const store = workspaceStore.getState();
  store.setStrip(id, { ...values, ...overrides });
  const opening = openingTool[id];
  if (opening) {
    store.setArmed(opening.button);
    if (engine?.content && engine.currentTool() !== opening.tool) engine.setTool(opening.tool);
  }
  if (id === "trace") previewTrace();
}

/** Closes the open strip; an engine in a strip's own tool goes back to Select. */
export function closeToolStrip(): void {
  const store = workspaceStore.getState();
  if (store.strip === null) return;
  store.setStrip(null);
  const engine = currentEngine();
  if (engine?.content && stripTools.has(engine.currentTool())) {
    engine.setTool("select");
    store.setArmed("select-tool");
  }
}

/** The engine reported a tool change: the matching button is armed and the strips follow. */
export function engineToolChanged(toolId: string): void {
  const store = workspaceStore.getState();
  const button = buttonByEngineTool[toolId];
  if (button) store.setArmed(button);
  syncStripToTool(toolId);
}

/** Strips follow a newly armed engine tool (text and node open theirs, slice opens straight). */
export function syncStripToTool(toolId: string): void {
  const store = workspaceStore.getState();
  if (toolId === "text" || toolId === "node") {
    if (store.strip !== toolId) openToolStrip(toolId);
    return;
  }
  if (toolId === "slice") {
    if (store.strip !== "slice") openToolStrip("slice", { curve: "straight" });
    else store.setStripValue("curve", "straight");
    const engine = currentEngine();
    if (engine?.content) engine.setSliceMode("straight");
    return;
  }
  const open = store.strip;
  if (open === null) return;
  const owner = stripEngineTool[open];
  if (owner !== undefined && owner !== toolId) closeToolStrip();
}

/** Changes one value of the open strip; live fields act at once (the trace strip redraws its preview). */
export async function changeStripValue(key: string, value: string): Promise<void> {
  const store = workspaceStore.getState();
  const id = store.strip;
  if (id === null) return;
  store.setStripValue(key, value);
  if (!stripChanges[id]?.[key]) return;
  try {
    await applyStripChange(currentEngine(), id, key, workspaceStore.getState().stripValues, stripUnits);
  } catch (thrown) {
    reportFailure(thrown, toolStripDefs[id].title);
  }
}

/** The engine's newest undo step: an action that changed the document took a new one. */
function lastStep(engine: EditorEngine | null): unknown {
  return engine?.history.at(-1) ?? null;
}

/** Runs a strip's action; a failure is reported under the strip's title. Answers whether it ran through. */
async function runReported(id: ToolStripId, action: () => Promise<void>): Promise<boolean> {
  try {
    await action();
    return true;
  } catch (thrown) {
    reportFailure(thrown, toolStripDefs[id].title);
    return false;
  }
}

/**
 * Runs the open strip's Apply. An Apply that succeeded, that is, changed the
 * document (a refusal changes nothing), closes the strip; the trace strip stays.
 */
export async function applyOpenStrip(): Promise<void> {
  const { strip: id, stripValues } = workspaceStore.getState();
  if (id === null) return;
  const engine = currentEngine();
  const before = lastStep(engine);
  if (!(await runReported(id, () => applyToolStrip(engine, id, stripValues, stripUnits)))) return;
  if (id !== "trace" && engine?.content && lastStep(engine) !== before && workspaceStore.getState().strip === id) closeToolStrip();
}

/** Runs an extra button of the open strip; the strip stays open whatever the button did. */
export async function runStripExtra(key: string): Promise<void> {
  const { strip: id, stripValues } = workspaceStore.getState();
  if (id === null) return;
  await runReported(id, () => applyStripExtra(currentEngine(), id, key, stripValues, stripUnits));
}

/** The trace strip's preview: the mask of the placed photo at the strip's values. */
export function previewTrace(): void {
  const engine = currentEngine();
  if (engine?.content) previewTraceStrip(engine, workspaceStore.getState().stripValues);
}

/** The Text strip follows the selection: another text picked refills it. */
export function refillTextStrip(): void {
  const store = workspaceStore.getState();
  if (store.strip !== "text") return;
  const engine = currentEngine();
  const key = engine?.content ? engine.selectedTextKey() : null;
  if (key === textKey) return;
  textKey = key;
  if (key === null) return;
  store.setStrip("text", textValues(engine, { ...store.stripValues }, stripUnits));
}

subscribeUnits(() => {
  const store = workspaceStore.getState();
  const units = currentUnits();
  if (store.strip !== null && units !== stripUnits) store.setStrip(store.strip, convertStripValues(toolStripDefs[store.strip], store.stripValues, stripUnits, units));
  stripUnits = units;
});

// Every new stats record from the active engine may mean another text is selected.
workspaceStore.subscribe((state, previous) => {
  if (state.stats !== previous.stats && state.strip === "text") refillTextStrip();
});
