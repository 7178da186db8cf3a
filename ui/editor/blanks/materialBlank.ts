// A blank is a sheet of film on the roll that parts are laid out on and cut
// from. This module holds its record, the roll widths the shop picks from and
// the rules that read a roll width back out of a material's label.
import { translate } from "../../foundation/translate";
import { formatLength, formatRollWidth, mmPerInch, type UnitSystem } from "../../foundation/units";
import type { BlankArea } from "../engine/types";

export type BlankOrientation = "landscape" | "portrait";

export interface MaterialBlank extends BlankArea {
  /** "sheet-<n>-<ms>". */
  id: string;
  /** Top edge across the roll, inches. */
  atYIn: number;
  /** Length along the roll (x), inches. */
  widthIn: number;
  /** Width across the roll (y), inches: the roll width a nest uses. */
  heightIn: number;
  /** Anchor point 0 to 8: rows top, middle, bottom; columns left, centre, right. */
  origin: number;
  /** The material's label ("" for none). */
  material: string;
  materialRollId: string | null;
  thicknessIn: number | null;
  orientation: BlankOrientation;
}

/** What the store's `add` takes: the id is made, the place across the roll may be left to the stacking rule. */
export type NewBlank = Omit<MaterialBlank, "id" | "atYIn" | "orientation"> & { atYIn?: number | null };

/** Anchor names in origin order, as the shop's saved sizes write them. */
export const anchorNames = [
  "top-left",
  "top-center",
  "top-right",
  "middle-left",
  "middle-center",
  "middle-right",
  "bottom-left",
  "bottom-center",
  "bottom-right",
] as const;

export const defaultOrigin = 4;
/** Room left between one blank and the next one stacked below it, inches. */
export const blankStackGapIn = 6;
/** Film the plotter cannot use at the roll's edges: usable width = nominal − this. */
export const rollMarginIn = 2;
/** The last half inch of the roll is where the film is gripped. */
export const gripMarginIn = 0.5;
/** Differences below this count as none, inches. */
export const blankSlackIn = 0.001;

export function orientationOf(widthIn: number, heightIn: number): BlankOrientation {
  return widthIn >= heightIn ? "landscape" : "portrait";
}

export function isOrigin(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= 8;
}

/** Where a new blank goes across the roll: 6 in below the lowest one, or 0 for the first. */
export function stackedAtYIn(blanks: readonly Pick<BlankArea, "atYIn" | "heightIn">[]): number {
  if (blanks.length === 0) return 0;
  return Math.max(...blanks.map((b) => b.atYIn + b.heightIn)) + blankStackGapIn;
}

/** The anchor point of a rectangle for an origin 0 to 8. */
export function anchorPoint(origin: number, left: number, top: number, width: number, height: number): { x: number; y: number } {
  const o = isOrigin(origin) ? origin : defaultOrigin;
  return { x: left + ((o % 3) / 2) * width, y: top + (Math.floor(o / 3) / 2) * height };
}

// ---- materials -------------------------------------------------------------

/** One material the dialog offers: a standard roll width or one of the shop's rolls. */
export interface MaterialChoice {
  id: string;
  /** Nominal roll width of a preset, inches; null for a shop roll. */
  nominalIn: number | null;
  /** A shop roll's name (and film type); null for a preset. */
  stock: string | null;
  /** Usable width across the roll, inches. */
  widthIn: number;
  /** Length along the roll a new blank takes, inches. */
  lengthIn: number;
  thicknessIn: number;
  rollId: string | null;
  /** A shop roll's remaining length, yards. */
  remainingYd: number | null;
}

export const presetLengthIn = 300;
export const presetThicknessIn = 0.008;

function preset(nominalIn: number): MaterialChoice {
  return {
    id: `roll-${nominalIn}`,
    nominalIn,
    stock: null,
    widthIn: nominalIn - rollMarginIn,
    lengthIn: presetLengthIn,
    thicknessIn: presetThicknessIn,
    rollId: null,
    remainingYd: null,
  };
}

export const rollPresets: readonly MaterialChoice[] = [60, 48, 36, 30, 24, 12].map(preset);

/** A row of the shop's roll stock as the service lists it. */
export interface ShopRollRow {
  id: string;
  name: string;
  film_type?: string | null;
  width_in: number;
  thickness_in?: number | null;
  length_remaining_yd?: number | null;
}

function finiteOr<T>(value: unknown, fallback: T): number | T {
  const n = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof n === "number" && Number.isFinite(n) ? n : fallback;
}

/** A shop roll as a material choice; null for a row without a usable width. */
export function shopRollChoice(row: ShopRollRow): MaterialChoice | null {
  const widthIn = finiteOr(row.width_in, null);
  if (widthIn === null || widthIn <= 0) return null;
  const name = String(row.name ?? "").trim();
  const type = typeof row.film_type === "string" ? row.film_type.trim() : "";
  return {
    id: String(row.id),
    nominalIn: null,
    stock: type === "" ? name : `${name} — ${type}`,
    widthIn,
    lengthIn: presetLengthIn,
    thicknessIn: finiteOr(row.thickness_in, 0),
    rollId: String(row.id),
    remainingYd: finiteOr(row.length_remaining_yd, null),
  };
}

/** The shop's rolls that can be chosen, in the service's order. */
export function shopRollChoices(rows: readonly ShopRollRow[]): MaterialChoice[] {
  return rows.map(shopRollChoice).filter((c): c is MaterialChoice => c !== null);
}

/** "60 in roll" for a preset; "<stock> — <width>" for a shop roll. */
/**
 * A blank's material as the window shows it. A roll width is kept in the label
 * as "<width> roll", the form the label is read back from; on screen and on
 * paper its word "roll" is in the window's language.
 */
export function materialShown(label: string): string {
  const roll = /^(\d+(?:[.,]\d+)?\s*(?:in|mm)) roll$/.exec(label.trim());
  const width = roll?.[1];
  return width !== undefined ? translate("{width} roll", { width }) : label;
}

export function materialLabel(choice: MaterialChoice, units?: UnitSystem): string {
  if (choice.nominalIn !== null) return formatRollWidth(choice.nominalIn, units);
  return `${choice.stock ?? ""} — ${formatLength(choice.widthIn, "coarse", units)}`;
}

// ---- roll widths from labels --------------------------------------------------

const nominalPattern = /(\d+(?:[.,]\d+)?)\s*(in|mm)(?:\s+roll)?\s*$/i;

/** The nominal roll width a label ends with, inches; null when it names none above 2 in. */
export function rollNominalIn(label: string | null | undefined): number | null {
  if (typeof label !== "string") return null;
  const match = nominalPattern.exec(label.trim());
  if (!match) return null;
  const value = Number((match[1] ?? "").replace(",", "."));
  if (!Number.isFinite(value)) return null;
  const inches = (match[2] ?? "").toLowerCase() === "mm" ? Math.round((value / mmPerInch) * 2) / 2 : value;
  return inches > 2 ? inches : null;
}

/** The widest blank the roll of this label carries safely: nominal − 2 in. */
export function safeWidthIn(label: string | null | undefined): number | null {
  const nominal = rollNominalIn(label);
  return nominal === null ? null : nominal - rollMarginIn;
}

/** Where the roll is gripped: nominal − 0.5 in. */
export function gripEdgeIn(label: string | null | undefined): number | null {
  const nominal = rollNominalIn(label);
  return nominal === null ? null : nominal - gripMarginIn;
}

const oldLabelPattern = /^\s*(?:PPF gloss|PPF matte|Vinyl wrap)\s*[—–-]+\s*(\d+(?:[.,]\d+)?\s*(?:in|mm)\s+roll)\s*$/i;

/** Labels of earlier versions ("PPF gloss — 60 in roll") read as their roll text. */
export function shortenOldLabel(label: string): string {
  const match = oldLabelPattern.exec(label);
  return match ? (match[1] ?? label) : label;
}

/** Whether a blank reaches past its material's safe width (by more than 0.001 in). */
export function pastSafeWidth(blank: Pick<MaterialBlank, "heightIn" | "material">): number | null {
  const safe = safeWidthIn(blank.material);
  return safe !== null && blank.heightIn > safe + blankSlackIn ? safe : null;
}
