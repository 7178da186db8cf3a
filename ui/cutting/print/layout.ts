// The paper map of a job: the parts as they lie on the film, spread over one to
// four A4 pages along the roll at the largest scale that shows them whole, with
// the names that do not fit on their part moved to a list.
import type { Contour } from "../bridge/types";

/** A4 in millimetres, with the map page's margin, header and footer. */
export const a4 = { shortMm: 210, longMm: 297 } as const;
export const pageMarginMm = 11;
export const headerMm = 17;
export const footerMm = 5;

/** At most this many map pages. */
export const maxMapPages = 4;
/** Never larger than life. */
export const maxScaleMmPerIn = 25.4;
/** Once a page count reaches this scale, more pages are not tried. */
export const enoughScaleMmPerIn = 2.2;
/** Room left along the roll before the first and after the last part. */
export const frameIn = 0.4;
/** A part label: its text height, the padding around it, and the room of one character. */
export const labelTextMm = 3;
export const labelPaddingMm = 1.1;
export const labelCharMm = 1.85;

const improvementEpsilon = 0.000000001;
const overlapToleranceIn = 0.000000001;

export type PrintOrientation = "auto" | "portrait" | "landscape";
export type PageOrientation = "portrait" | "landscape";

/** The blank a map is drawn on: its length along the roll, its width across and where it lies across. */
export interface PrintBlank {
  widthIn: number;
  heightIn: number;
  atYIn: number;
}

/** A part's number on the map and its name. */
export interface PartName {
  number: number;
  name: string;
}

export interface PrintLabel extends PartName {
  /** "name": "{number} {name}" fits on the part; "number": only the number is drawn and the name is listed. */
  onPart: "name" | "number";
}

/** One document item on the map. */
export interface PrintPart {
  id: string;
  contours: Contour[];
  left: number;
  top: number;
  right: number;
  bottom: number;
  label?: PrintLabel;
}

export interface PrintPage {
  /** From 1. */
  index: number;
  fromIn: number;
  toIn: number;
  /** The parts whose bounds overlap this page's strip of the roll. */
  parts: PrintPart[];
}

export interface PrintLayout {
  parts: PrintPart[];
  pages: PrintPage[];
  orientation: PageOrientation;
  scaleMmPerIn: number;
  fromIn: number;
  toIn: number;
  topIn: number;
  bottomIn: number;
  blank: PrintBlank;
  /** The names drawn only as their number, by number. */
  listed: PartName[];
}

/** The page size of an orientation, millimetres. */
export function pageSizeMm(orientation: PageOrientation): { widthMm: number; heightMm: number } {
  return orientation === "portrait"
    ? { widthMm: a4.shortMm, heightMm: a4.longMm }
    : { widthMm: a4.longMm, heightMm: a4.shortMm };
}

/** The room for the drawing on a map page, millimetres. */
export function drawingAreaMm(orientation: PageOrientation): { widthMm: number; heightMm: number } {
  const { widthMm, heightMm } = pageSizeMm(orientation);
  return {
    widthMm: widthMm - 2 * pageMarginMm,
    heightMm: heightMm - 2 * pageMarginMm - headerMm - footerMm,
  };
}

/** The document item a contour belongs to: its id up to the last "." (a leading "." does not count). */
export function itemIdOf(contourId: string): string {
  const dot = contourId.lastIndexOf(".");
  return dot > 0 ? contourId.slice(0, dot) : contourId;
}

function groupParts(contours: readonly Contour[]): PrintPart[] {
  const byId = new Map<string, PrintPart>();
  for (const contour of contours) {
    if (!Array.isArray(contour.points) || contour.points.length < 2) continue;
    const id = itemIdOf(String(contour.id));
    let part = byId.get(id);
    if (part === undefined) {
      part = { id, contours: [], left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
      byId.set(id, part);
    }
    part.contours.push(contour);
    for (const [x, y] of contour.points) {
      part.left = Math.min(part.left, x);
      part.right = Math.max(part.right, x);
      part.top = Math.min(part.top, y);
      part.bottom = Math.max(part.bottom, y);
    }
  }
  return [...byId.values()].filter((p) => [p.left, p.top, p.right, p.bottom].every(Number.isFinite));
}

function pageLimit(maxPages: number): number {
  if (typeof maxPages !== "number" || Number.isNaN(maxPages)) return 1;
  return Math.min(maxMapPages, Math.max(1, Math.floor(maxPages)));
}

interface Choice {
  pages: number;
  orientation: PageOrientation;
  scale: number;
}

function choosePages(lengthIn: number, depthIn: number, limit: number, asked: PrintOrientation): Choice {
  const orientations: PageOrientation[] = asked === "auto" ? ["portrait", "landscape"] : [asked];
  let best: Choice | null = null;
  for (let pages = 1; pages <= limit; pages++) {
    let pick: Choice | null = null;
    for (const orientation of orientations) {
      const area = drawingAreaMm(orientation);
      const scale = Math.min(area.widthMm / (lengthIn / pages), area.heightMm / depthIn, maxScaleMmPerIn);
      if (!Number.isFinite(scale)) continue;
      if (pick === null || scale > pick.scale) pick = { pages, orientation, scale };
    }
    if (pick === null) continue;
    if (best !== null && !(pick.scale > best.scale + improvementEpsilon)) break;
    best = pick;
    if (pick.scale >= enoughScaleMmPerIn) break;
  }
  return best ?? { pages: 1, orientation: asked === "auto" ? "portrait" : asked, scale: 1 };
}

function nameOf(
  names: ReadonlyMap<string, PartName> | Readonly<Record<string, PartName>>,
  id: string,
): PartName | undefined {
  if (names instanceof Map) return names.get(id);
  const record = names as Readonly<Record<string, PartName>>;
  return Object.prototype.hasOwnProperty.call(record, id) ? record[id] : undefined;
}

/** The label of a named part and whether its full text fits on the part at this scale. */
function labelFor(part: PrintPart, named: PartName, scale: number): PrintLabel {
  const text = `${named.number} ${named.name}`;
  const widthMm = [...text].length * labelCharMm + 2 * labelPaddingMm;
  const heightMm = labelTextMm + 2 * labelPaddingMm;
  const fits = widthMm <= (part.right - part.left) * scale && heightMm <= (part.bottom - part.top) * scale;
  return { number: named.number, name: named.name, onPart: fits ? "name" : "number" };
}

/**
 * Lays the contours (document inches, already placed) out on up to `maxPages`
 * map pages. Null when there is nothing to draw or the blank has no size.
 */
export function computePrintLayout(
  contours: readonly Contour[],
  blank: PrintBlank,
  maxPages: number = maxMapPages,
  names?: ReadonlyMap<string, PartName> | Readonly<Record<string, PartName>>,
  orientation: PrintOrientation = "auto",
): PrintLayout | null {
  if (contours.length === 0) return null;
  if (!(blank.heightIn > 0) || !(blank.widthIn > 0)) return null;
  const parts = groupParts(contours);
  if (parts.length === 0) return null;

  const minLeft = Math.min(...parts.map((p) => p.left));
  const maxRight = Math.max(...parts.map((p) => p.right));
  let fromIn = Math.max(0, minLeft - frameIn);
  let toIn = Math.min(blank.widthIn, maxRight + frameIn);
  if (toIn <= fromIn) {
    fromIn = minLeft;
    toIn = maxRight;
  }
  if (toIn <= fromIn) toIn = fromIn + 1;
  const topIn = Math.min(blank.atYIn, ...parts.map((p) => p.top));
  const bottomIn = Math.max(blank.atYIn + blank.heightIn, ...parts.map((p) => p.bottom));

  const choice = choosePages(toIn - fromIn, bottomIn - topIn, pageLimit(maxPages), orientation);

  const listed: PartName[] = [];
  if (names !== undefined) {
    for (const part of parts) {
      const named = nameOf(names, part.id);
      if (named === undefined) continue;
      part.label = labelFor(part, named, choice.scale);
      if (part.label.onPart === "number") listed.push({ number: named.number, name: named.name });
    }
    listed.sort((a, b) => a.number - b.number);
  }

  const stripIn = (toIn - fromIn) / choice.pages;
  const pages: PrintPage[] = [];
  for (let i = 0; i < choice.pages; i++) {
    const from = fromIn + i * stripIn;
    const to = i === choice.pages - 1 ? toIn : fromIn + (i + 1) * stripIn;
    pages.push({
      index: i + 1,
      fromIn: from,
      toIn: to,
      parts: parts.filter((p) => p.left <= to + overlapToleranceIn && p.right >= from - overlapToleranceIn),
    });
  }

  return {
    parts,
    pages,
    orientation: choice.orientation,
    scaleMmPerIn: choice.scale,
    fromIn,
    toIn,
    topIn,
    bottomIn,
    blank: { widthIn: blank.widthIn, heightIn: blank.heightIn, atYIn: blank.atYIn },
    listed,
  };
}
