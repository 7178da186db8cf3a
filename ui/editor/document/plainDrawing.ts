// A drawing made of nothing but plain stroked paths, as the file importers
// write it: read without the XML parser and without the scene library's SVG
// import, which look up every style property of every element and take most
// of an open's time on a page of tens of thousands of strokes. The items made
// are those the library's import makes of the same text; any text that is not
// exactly of this form goes the general way.
import paper from "paper";
import { parseLengthIn, parseViewBox, unitsPerInchOf, type PatternSvg } from "./readPatternSvg";

/** One path as the file writes it. */
export interface PlainPath {
  readonly d: string;
  readonly stroke: string;
  readonly strokeWidth: number;
  readonly evenOdd: boolean;
}

/** What reading the file gives, as `readPatternSvg` gives it, and its paths. */
export interface PlainDrawing extends Omit<PatternSvg, "document" | "markup"> {
  readonly paths: readonly PlainPath[];
}

const prolog = /^\s*(?:<\?xml[^?<>]*\?>\s*)?<svg((?:\s+[A-Za-z:-]+="[^"&<>]*")*)\s*>/y;
const attribute = /\s+([A-Za-z:-]+)="([^"&<>]*)"/g;
const pathTag = /\s*<path((?:\s+[A-Za-z-]+="[^"&<>]*")*)\s*\/>/y;
/** A path exactly as the file importers write it, read at once: path data, the even-odd rule or none, stroke, stroke width. */
const importedPath = /\s*<path d="(\s*[Mm][^"&<>]*)" fill="none"( fill-rule="evenodd")? stroke="(#[0-9a-fA-F]{6})" stroke-width="((?:\d+(?:\.\d*)?|\.\d+))"\/>/y;
const closing = /\s*<\/svg>\s*$/y;
const rootNames = new Set(["xmlns", "width", "height", "viewBox"]);
const hexColour = /^#[0-9a-fA-F]{6}$/;
const plainNumber = /^(?:\d+(?:\.\d*)?|\.\d+)$/;

function attributes(text: string, allowed: ReadonlySet<string>): Map<string, string> | null {
  const out = new Map<string, string>();
  for (const m of text.matchAll(attribute)) {
    const name = m[1] as string;
    if (!allowed.has(name) || out.has(name)) return null;
    out.set(name, m[2] as string);
  }
  return out;
}

/** Path data of several outlines: with no fill rule it reads as even-odd, as every file does. */
function severalMoves(d: string): boolean {
  let moves = 0;
  for (let i = 0; i < d.length; i++) {
    const c = d.charCodeAt(i);
    if ((c === 77 || c === 109) && ++moves > 1) return true;
  }
  return false;
}

const pathNames = new Set(["d", "fill", "stroke", "stroke-width", "fill-rule"]);

/** A path of an outline that starts with a move, not filled, stroked in one colour: null for anything else. */
function plainPath(found: Map<string, string>): PlainPath | null {
  const d = found.get("d");
  const stroke = found.get("stroke");
  const width = found.get("stroke-width");
  const rule = found.get("fill-rule");
  if (d === undefined || !/^\s*[Mm]/.test(d) || found.get("fill") !== "none") return null;
  if (stroke === undefined || !hexColour.test(stroke) || width === undefined || !plainNumber.test(width)) return null;
  if (rule !== undefined && rule !== "evenodd" && rule !== "nonzero") return null;
  const evenOdd = rule === undefined ? severalMoves(d) : rule === "evenodd";
  return { d, stroke, strokeWidth: Number(width), evenOdd };
}

/** The drawing, when the text is an svg root of plain paths and nothing else; null otherwise. */
export function readPlainDrawing(text: string): PlainDrawing | null {
  prolog.lastIndex = 0;
  const head = prolog.exec(text);
  if (head === null) return null;
  const root = attributes(head[1] as string, rootNames);
  if (root === null || root.get("xmlns") !== "http://www.w3.org/2000/svg") return null;
  const paths: PlainPath[] = [];
  let at = prolog.lastIndex;
  for (;;) {
    importedPath.lastIndex = at;
    const written = importedPath.exec(text);
    if (written !== null) {
      const d = written[1] as string;
      paths.push({ d, stroke: written[3] as string, strokeWidth: Number(written[4]), evenOdd: written[2] !== undefined || severalMoves(d) });
      at = importedPath.lastIndex;
      continue;
    }
    pathTag.lastIndex = at;
    const tag = pathTag.exec(text);
    if (tag === null) break;
    const found = attributes(tag[1] as string, pathNames);
    const path = found === null ? null : plainPath(found);
    if (path === null) return null;
    paths.push(path);
    at = pathTag.lastIndex;
  }
  closing.lastIndex = at;
  if (paths.length === 0 || closing.exec(text) === null) return null;
  const pageWidthIn = parseLengthIn(root.get("width") ?? null);
  const pageHeightIn = parseLengthIn(root.get("height") ?? null);
  const viewBox = parseViewBox(root.get("viewBox") ?? null);
  const { unitsPerInch, writtenByUs } = unitsPerInchOf(text, viewBox, pageWidthIn, null);
  return { unitsPerInch, writtenByUs, pageWidthIn, pageHeightIn, originX: viewBox ? viewBox[0] : 0, originY: viewBox ? viewBox[1] : 0, paths };
}

/**
 * The group the scene library's import makes of the drawing: one item per path
 * (a compound path for several outlines), with the transforms kept on each
 * item as the import keeps them, under a root group moved by the viewBox's origin.
 * Path text is read by whatever reader `paper.PathItem.create` has.
 */
export function plainDrawingItems(drawing: PlainDrawing): paper.Group {
  const settings = paper.settings as { applyMatrix: boolean; insertItems: boolean };
  const { applyMatrix, insertItems } = settings;
  settings.applyMatrix = false;
  settings.insertItems = false;
  try {
    const group = new paper.Group();
    const colours = new Map<string, paper.Color>();
    const children: paper.Item[] = [];
    for (const path of drawing.paths) {
      const item = paper.PathItem.create(path.d);
      let colour = colours.get(path.stroke);
      if (colour === undefined) colours.set(path.stroke, (colour = new paper.Color(path.stroke)));
      item.strokeColor = colour.clone();
      if (item.strokeWidth !== path.strokeWidth) item.strokeWidth = path.strokeWidth;
      if (path.evenOdd) item.fillRule = "evenodd";
      children.push(item);
    }
    group.addChildren(children);
    if (drawing.originX !== 0 || drawing.originY !== 0) group.transform(new paper.Matrix().translate(-drawing.originX, -drawing.originY));
    return group;
  } finally {
    settings.applyMatrix = applyMatrix;
    settings.insertItems = insertItems;
  }
}
