// Reading a pattern file: the page size, the units per inch and the small
// clean-ups that make the drawing import the same way everywhere. The text is
// parsed as XML and never shown as markup; the scene library imports the result.
import paper from "paper";
import { parseSvgText } from "./svgText";
import { measureExpansion } from "./useExpansion";

/** Inches per SVG length unit; unit names match case-insensitively. */
export const svgUnitTable: Readonly<Record<string, number>> = {
  "": 1 / 96,
  px: 1 / 96,
  pt: 1 / 72,
  pc: 1 / 6,
  mm: 1 / 25.4,
  cm: 1 / 2.54,
  in: 1,
  q: 1 / 101.6,
};

/** What reading a pattern file gives: the markup to import and how its units map to inches. */
export interface PatternSvg {
  /** The file as read, ready for the scene library's import: parsed once, never written back to text on the way. */
  document: Document;
  /** The same as text, written only when asked for. */
  readonly markup: string;
  unitsPerInch: number;
  pageWidthIn: number | null;
  pageHeightIn: number | null;
  originX: number;
  originY: number;
  /** The root carried a valid `data-zeft-units-per-inch`. */
  writtenByUs: boolean;
}

export const defaultUnitsPerInch = 96;
export const signLabUnitsPerInch = 90;
export const unitsAttribute = "data-zeft-units-per-inch";

const lengthPattern = /^\s*(-?[0-9.]+)\s*([A-Za-z]*)\s*$/;
const signLabComment = /<!--\s*Generator:\s*SIGNLAB\s*-->/i;

/** A root `width` or `height` in inches, or null when it cannot be read as a positive length. */
export function parseLengthIn(value: string | null): number | null {
  if (value === null) return null;
  const match = lengthPattern.exec(value);
  if (!match) return null;
  const number = Number(match[1]);
  const perUnit = svgUnitTable[(match[2] ?? "").toLowerCase()];
  if (perUnit === undefined || !Number.isFinite(number) || number <= 0) return null;
  return number * perUnit;
}

/** The viewBox as four numbers, or null when it does not hold exactly four. */
export function parseViewBox(value: string | null): [number, number, number, number] | null {
  if (value === null) return null;
  const numbers = value
    .split(/[\s,]+/)
    .filter((part) => part !== "")
    .map(Number)
    .filter((n) => Number.isFinite(n));
  return numbers.length === 4 ? (numbers as [number, number, number, number]) : null;
}

/**
 * Units per inch: 96 to start; the viewBox width over the page width when both
 * are known and the ratio is a usable scale (finite, above 0); otherwise 90 for
 * a file with the SignLab generator comment; our own marker wins over all.
 */
export function unitsPerInchOf(
  text: string,
  viewBox: readonly number[] | null,
  pageWidthIn: number | null,
  marker: string | null,
): { unitsPerInch: number; writtenByUs: boolean } {
  let unitsPerInch = defaultUnitsPerInch;
  const viewWidth = viewBox?.[2];
  const ratio = viewWidth !== undefined && viewWidth > 0 && pageWidthIn !== null ? viewWidth / pageWidthIn : NaN;
  if (Number.isFinite(ratio) && ratio > 0) unitsPerInch = ratio;
  else if (signLabComment.test(text)) unitsPerInch = signLabUnitsPerInch;
  if (marker !== null && marker.trim() !== "") {
    const ours = Number(marker);
    if (Number.isFinite(ours) && ours > 0) return { unitsPerInch: ours, writtenByUs: true };
  }
  return { unitsPerInch, writtenByUs: false };
}

interface XmlWindow {
  DOMParser: typeof DOMParser;
  XMLSerializer: typeof XMLSerializer;
}

/** The XML parser of the page, or the one the scene library brings along outside a browser. */
function xmlWindow(): XmlWindow {
  const global = globalThis as unknown as Partial<XmlWindow>;
  if (global.DOMParser && global.XMLSerializer) return global as XmlWindow;
  const view = (paper as unknown as { document?: Document }).document?.defaultView as unknown as XmlWindow | null;
  if (view?.DOMParser && view.XMLSerializer) return view;
  throw new Error("No XML parser is available");
}

function hasValue(value: string | null): value is string {
  if (value === null) return false;
  const trimmed = value.trim();
  return trimmed !== "" && trimmed.toLowerCase() !== "auto";
}

/** A `rect` with only one corner radius gets the same radius on the other axis. */
function completeCornerRadii(root: Element): void {
  for (const rect of Array.from(root.getElementsByTagName("rect"))) {
    const rx = rect.getAttribute("rx");
    const ry = rect.getAttribute("ry");
    if (hasValue(rx) && !hasValue(ry)) rect.setAttribute("ry", rx.trim());
    else if (hasValue(ry) && !hasValue(rx)) rect.setAttribute("rx", ry.trim());
  }
}

const styleFillRule = /(?:^|;)\s*fill-rule\s*:\s*([^;]*)/i;

function setsFillRule(element: Element): boolean {
  const attribute = element.getAttribute("fill-rule");
  if (attribute !== null && attribute.trim() !== "" && attribute.trim().toLowerCase() !== "inherit") return true;
  const style = element.getAttribute("style");
  const match = style === null ? null : styleFillRule.exec(style);
  if (!match) return false;
  const value = (match[1] ?? "").trim().toLowerCase();
  return value !== "" && value !== "inherit";
}

/** A path of several subpaths with no fill rule anywhere above it is even-odd, as cutting software draws it. */
function markCompoundPathsEvenOdd(root: Element): void {
  for (const path of Array.from(root.getElementsByTagName("path"))) {
    const moves = (path.getAttribute("d") ?? "").match(/[Mm]/g)?.length ?? 0;
    if (moves <= 1) continue;
    let ruled = false;
    for (let node: Element | null = path; node; node = node.parentElement) {
      if (setsFillRule(node)) {
        ruled = true;
        break;
      }
      if (node === root) break;
    }
    if (!ruled) path.setAttribute("fill-rule", "evenodd");
  }
}

const horizontalLengths = new Set(["x", "width", "cx", "rx", "x1", "x2", "dx"]);
const verticalLengths = new Set(["y", "height", "cy", "ry", "y1", "y2", "dy"]);
const percentage = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*%\s*$/;
const plainLength = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*(px)?\s*$/i;

/** The size in user units that percentages inside `svg` refer to, or null when the file does not say. */
function viewportOf(svg: Element, parent: readonly [number, number] | null): readonly [number, number] | null {
  const box = parseViewBox(svg.getAttribute("viewBox"));
  if (box !== null && box[2] > 0 && box[3] > 0) return [box[2], box[3]];
  const side = (name: string, of: number | undefined): number | null => {
    const value = svg.getAttribute(name);
    if (value === null) return of ?? null;
    const pct = percentage.exec(value);
    if (pct !== null) return of === undefined ? null : (Number(pct[1]) / 100) * of;
    const plain = plainLength.exec(value);
    if (plain !== null) return Number(plain[1]);
    const inches = parseLengthIn(value);
    return inches === null ? null : inches * defaultUnitsPerInch;
  };
  const width = side("width", parent?.[0]);
  const height = side("height", parent?.[1]);
  if (width === null || height === null || !(width > 0) || !(height > 0)) return parent;
  return [width, height];
}

/**
 * Percentage lengths become user units of the nearest viewport in the file, so
 * an 80 % rectangle has one size whatever window the drawing is opened in.
 */
function resolvePercentages(element: Element, viewport: readonly [number, number] | null): void {
  const own = element.localName === "svg" ? viewportOf(element, viewport) : viewport;
  if (own !== null) {
    for (const attr of Array.from(element.attributes)) {
      if (attr.namespaceURI !== null) continue;
      const m = percentage.exec(attr.value);
      if (m === null) continue;
      const name = attr.localName;
      // An inner svg's own position and size refer to the viewport around it.
      const base = element.localName === "svg" ? viewport : own;
      if (base === null) continue;
      let reference: number;
      if (horizontalLengths.has(name)) reference = base[0];
      else if (verticalLengths.has(name)) reference = base[1];
      else if (name === "r") reference = Math.hypot(base[0], base[1]) / Math.SQRT2;
      else continue;
      const value = (Number(m[1]) / 100) * reference;
      if (Number.isFinite(value)) element.setAttribute(name, String(value));
    }
  }
  for (const child of Array.from(element.children)) resolvePercentages(child, own);
}

export const notValidSvg = "Not a valid SVG file";

/**
 * Reads a pattern file; throws "Not a valid SVG file" when the text is not an
 * SVG document, and `RepeatsTooOftenError` when its references expand past the
 * bound (checked before anything is drawn).
 */
export function readPatternSvg(text: string): PatternSvg {
  const xml = xmlWindow();
  let doc: Document;
  try {
    doc = parseSvgText(new xml.DOMParser(), text);
  } catch {
    throw new Error(notValidSvg);
  }
  const root = doc.documentElement;
  if (!root || root.localName !== "svg" || doc.getElementsByTagName("parsererror").length > 0) {
    throw new Error(notValidSvg);
  }
  measureExpansion(root);
  const pageWidthIn = parseLengthIn(root.getAttribute("width"));
  const pageHeightIn = parseLengthIn(root.getAttribute("height"));
  const viewBox = parseViewBox(root.getAttribute("viewBox"));
  const { unitsPerInch, writtenByUs } = unitsPerInchOf(text, viewBox, pageWidthIn, root.getAttribute(unitsAttribute));
  resolvePercentages(root, null);
  completeCornerRadii(root);
  markCompoundPathsEvenOdd(root);
  root.removeAttribute("width");
  root.removeAttribute("height");
  return {
    document: doc,
    get markup() {
      return new xml.XMLSerializer().serializeToString(root);
    },
    unitsPerInch,
    pageWidthIn,
    pageHeightIn,
    originX: viewBox ? viewBox[0] : 0,
    originY: viewBox ? viewBox[1] : 0,
    writtenByUs,
  };
}
