// Placing text as outlines, re-rendering a selected live text part in place,
// and turning live text into plain contours.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import { partData, type TextSpec } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { replacePartShape } from "../geometry/replaceShape";
import { removeCaret } from "../tools/text/TextTool";
import { loadFont } from "./fonts";
import { layoutText } from "./layout";

/** What the Text strip asks for; lengths in inches. */
export interface TextRequest {
  text: string;
  fontId: string;
  sizeIn: number;
  trackingIn: number;
  lineSpacing: number;
  align: TextSpec["align"];
}

/** A live text part's spec with its lengths also in inches, for refilling the strip. */
export type SelectedTextSpec = TextSpec & { sizeIn: number; trackingIn: number };

/** Outlines under this width are reported as a hairline. */
const hairlineIn = 0.01;

function liveTextTarget(engine: EditorEngine): paper.Item | null {
  const selected = engine.selection();
  if (selected.length !== 1) return null;
  const only = selected[0]!;
  return partData.text.read(only) ? only : null;
}

function reason(e: unknown): string {
  if (e instanceof Error && e.message.trim() !== "") return e.message.trim();
  return String(e);
}

export async function placeText(engine: EditorEngine, request: TextRequest): Promise<boolean> {
  if (!engine.content) {
    engine.refuse("No document open");
    return false;
  }
  if (request.text.trim() === "") {
    engine.emit("Type some text first");
    return false;
  }
  let loaded;
  engine.callbacks.onBusy?.(translate("Loading the font…"));
  try {
    loaded = await loadFont(request.fontId);
  } catch (e) {
    engine.refuse("Font failed to load — {why}", { why: reason(e) });
    return false;
  } finally {
    engine.callbacks.onBusy?.(null);
  }
  const content = engine.content;
  if (!content) {
    engine.refuse("No document open");
    return false;
  }
  engine.activate();
  const target = liveTextTarget(engine);
  const pointSet = engine.textAnchor !== null;
  const anchor = engine.textAnchor ?? (target ? target.bounds.bottomLeft : engine.scope.view.center);
  const upi = engine.unitsPerInch;
  const spec: TextSpec = {
    text: request.text,
    fontId: request.fontId,
    size: request.sizeIn * upi,
    tracking: request.trackingIn * upi,
    lineSpacing: request.lineSpacing,
    align: request.align,
  };
  const layout = layoutText(loaded, spec, anchor.x, anchor.y);
  if (!layout) {
    engine.refuse("That text produced no outlines");
    return false;
  }
  const outlines = new paper.CompoundPath({ pathData: layout.outlines.join(" "), insert: false });
  outlines.fillRule = "nonzero";
  if (outlines.isEmpty()) {
    engine.refuse("That text produced no outlines");
    return false;
  }
  engine.begin();
  if (target) {
    // A changed text is the same part: its name, price, links and ghosts stay.
    if (!pointSet) outlines.position = outlines.position.add(target.bounds.center.subtract(outlines.bounds.center));
    replacePartShape(engine, target, outlines, null);
    outlines.fillColor = null;
  } else {
    outlines.strokeColor = new paper.Color(engine.cutColour());
    outlines.strokeWidth = 1;
    outlines.strokeScaling = false;
    outlines.fillColor = null;
    content.addChild(outlines);
  }
  partData.text.write(outlines, spec);
  removeCaret(engine);
  engine.setSelection([outlines]);
  const widthIn = outlines.bounds.width / upi;
  engine.emit("Text — {n} line(s) at {height}, {width} wide", {
    n: layout.lines,
    height: formatLength(request.sizeIn),
    width: widthIn < hairlineIn ? translate("hairline") : formatLength(widthIn),
  });
  return true;
}

export function selectedTextSpec(engine: EditorEngine): SelectedTextSpec | null {
  const target = liveTextTarget(engine);
  const spec = target ? partData.text.read(target) : null;
  if (!spec) return null;
  const upi = engine.unitsPerInch;
  return { ...spec, sizeIn: spec.size / upi, trackingIn: spec.tracking / upi };
}

export function selectedTextKey(engine: EditorEngine): number | null {
  return liveTextTarget(engine)?.id ?? null;
}

export function textToGraphics(engine: EditorEngine): number {
  const live = engine.selection().filter((p) => partData.text.read(p) !== null);
  if (live.length === 0) {
    engine.emit("Nothing in the selection is still editable text");
    return 0;
  }
  engine.begin();
  for (const part of live) partData.text.write(part, null);
  engine.emit("Text to Graphics — {n} object(s) are now plain contours", { n: live.length });
  return live.length;
}
