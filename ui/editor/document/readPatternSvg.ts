// Reading a pattern file: the page size, the units per inch and the small
// clean-ups that make the drawing import the same way everywhere. The text is
// parsed as XML and never shown as markup; the scene library imports the result.
import paper from "paper";
import { parseSvgText } from "./svgText";
import { elementsUnder, idMap, measureExpansion, referenceOf } from "./useExpansion";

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
/** A length relative to the viewport: a percentage, or vw, vh, vmin and vmax (a hundredth of its width, height, shorter or longer side). */
const viewportLength = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*(%|vw|vh|vmin|vmax)\s*$/i;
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
 * Lengths relative to the viewport (percentages, vw, vh, vmin, vmax) become
 * user units of the nearest viewport in the file, so an 80 % rectangle has one
 * size whatever window the drawing is opened in. Inner viewports are placed
 * as a browser places them (see `placeViewports`).
 */
function resolvePercentages(element: Element, viewport: readonly [number, number] | null, uses: PlacedUse[]): void {
  const own = element.localName === "svg" ? viewportOf(element, viewport) : viewport;
  if (own !== null) {
    for (const attr of Array.from(element.attributes)) {
      if (attr.namespaceURI !== null) continue;
      const m = viewportLength.exec(attr.value);
      if (m === null) continue;
      const name = attr.localName;
      // An inner svg's own position and size refer to the viewport around it.
      const base = element.localName === "svg" ? viewport : own;
      if (base === null) continue;
      const unit = (m[2] as string).toLowerCase();
      let reference: number;
      if (unit === "vw") reference = base[0];
      else if (unit === "vh") reference = base[1];
      else if (unit === "vmin") reference = Math.min(base[0], base[1]);
      else if (unit === "vmax") reference = Math.max(base[0], base[1]);
      else if (horizontalLengths.has(name)) reference = base[0];
      else if (verticalLengths.has(name)) reference = base[1];
      else if (name === "r") reference = Math.hypot(base[0], base[1]) / Math.SQRT2;
      else continue;
      if (!horizontalLengths.has(name) && !verticalLengths.has(name) && name !== "r") continue;
      const value = (Number(m[1]) / 100) * reference;
      if (Number.isFinite(value)) element.setAttribute(name, String(value));
    }
  }
  if (element.localName === "use") uses.push({ use: element, viewport: own });
  for (const child of Array.from(element.children)) resolvePercentages(child, own, uses);
  if (element.localName === "svg" && element.parentElement !== null) placeInnerSvg(element, viewport);
}

type Affine = readonly [number, number, number, number, number, number];

/** A `use` and the viewport it stands in, whose size a symbol it places fills when the use gives none. */
interface PlacedUse {
  use: Element;
  viewport: readonly [number, number] | null;
}

const aspectPattern = /^\s*(?:defer\s+)?(none|x(Min|Mid|Max)Y(Min|Mid|Max))(?:\s+(meet|slice))?\s*$/;

/**
 * What a viewBox does inside a viewport at (x, y) of size w × h, as
 * `preserveAspectRatio` says (xMidYMid meet when it says nothing usable).
 */
function viewBoxMatrix(box: readonly [number, number, number, number], aspect: string | null, x: number, y: number, w: number, h: number): Affine {
  const [bx, by, bw, bh] = box;
  let sx = w / bw;
  let sy = h / bh;
  const m = aspectPattern.exec(aspect ?? "") ?? aspectPattern.exec("xMidYMid meet")!;
  let tx = x - bx * sx;
  let ty = y - by * sy;
  if (m[1] !== "none") {
    const scale = m[4] === "slice" ? Math.max(sx, sy) : Math.min(sx, sy);
    sx = scale;
    sy = scale;
    const share = { Min: 0, Mid: 0.5, Max: 1 } as const;
    tx = x - bx * scale + (w - bw * scale) * share[m[2] as keyof typeof share];
    ty = y - by * scale + (h - bh * scale) * share[m[3] as keyof typeof share];
  }
  return [sx, 0, 0, sy, tx, ty];
}

const matrixText = (m: Affine): string => `matrix(${m.join(" ")})`;

/** A number an attribute gives in user units (already resolved from any percentage), or `fallback`. */
function userNumber(el: Element, name: string, fallback: number | null): number | null {
  const value = el.getAttribute(name);
  const m = value === null ? null : plainLength.exec(value);
  return m === null ? fallback : Number(m[1]);
}

/**
 * An svg inside the drawing becomes a group placed where a browser draws it:
 * at its x and y, its viewBox fitted into its width and height (100 % of the
 * viewport around it when absent) as its preserveAspectRatio says.
 */
function placeInnerSvg(svg: Element, around: readonly [number, number] | null): void {
  const x = userNumber(svg, "x", 0) ?? 0;
  const y = userNumber(svg, "y", 0) ?? 0;
  const box = parseViewBox(svg.getAttribute("viewBox"));
  const w = userNumber(svg, "width", around?.[0] ?? null);
  const h = userNumber(svg, "height", around?.[1] ?? null);
  const usable = box !== null && box[2] > 0 && box[3] > 0 && w !== null && h !== null && w > 0 && h > 0;
  const place: Affine = usable ? viewBoxMatrix(box, svg.getAttribute("preserveAspectRatio"), x, y, w, h) : [1, 0, 0, 1, x, y];
  const group = svg.ownerDocument.createElementNS(svg.namespaceURI, "g");
  for (const attr of Array.from(svg.attributes)) {
    if (attr.namespaceURI === null && ["x", "y", "width", "height", "viewBox", "preserveAspectRatio", "version", "baseProfile"].includes(attr.localName)) continue;
    if (attr.name === "xmlns" || attr.prefix === "xmlns") continue;
    group.setAttributeNS(attr.namespaceURI, attr.name, attr.value);
  }
  const own = svg.getAttribute("transform");
  group.setAttribute("transform", own === null ? matrixText(place) : `${own} ${matrixText(place)}`);
  while (svg.firstChild !== null) group.appendChild(svg.firstChild);
  svg.replaceWith(group);
}

/**
 * A `use` of a symbol with a viewBox draws the symbol's viewBox fitted into the
 * use's width and height (the symbol's own, else 100 % of the viewport the use
 * stands in), as the symbol's preserveAspectRatio says: the use is given that
 * placement as its transform, and the symbols lose the viewBox the scene library
 * would only read as a shift.
 */
function placeSymbols(uses: readonly PlacedUse[], byId: ReadonlyMap<string, Element>): void {
  const placed = new Set<Element>();
  for (const { use, viewport } of uses) {
    const target = referenceTarget(use, byId);
    if (target?.localName !== "symbol") continue;
    const box = parseViewBox(target.getAttribute("viewBox"));
    if (box === null || !(box[2] > 0 && box[3] > 0)) continue;
    const w = userNumber(use, "width", userNumber(target, "width", viewport?.[0] ?? box[2]));
    const h = userNumber(use, "height", userNumber(target, "height", viewport?.[1] ?? box[3]));
    placed.add(target);
    if (w === null || h === null || !(w > 0 && h > 0)) continue;
    const x = userNumber(use, "x", 0) ?? 0;
    const y = userNumber(use, "y", 0) ?? 0;
    const place = viewBoxMatrix(box, target.getAttribute("preserveAspectRatio"), x, y, w, h);
    const own = use.getAttribute("transform");
    use.setAttribute("transform", own === null ? matrixText(place) : `${own} ${matrixText(place)}`);
    for (const name of ["x", "y", "width", "height"]) use.removeAttribute(name);
  }
  for (const symbol of placed) {
    symbol.removeAttribute("viewBox");
    symbol.removeAttribute("preserveAspectRatio");
  }
}

function referenceTarget(use: Element, byId: ReadonlyMap<string, Element>): Element | undefined {
  const id = referenceOf(use);
  return id === null ? undefined : byId.get(id);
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
  const uses: PlacedUse[] = [];
  resolvePercentages(root, null, uses);
  if (uses.length > 0) placeSymbols(uses, idMap(elementsUnder(root)));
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
