// The printable pages of a layout: one map page per strip of the roll and, when
// some names did not fit on their parts, a list page. Built as plain DOM (the
// print element lives outside the React tree), every text set as text.
import { currentLanguage, translate } from "../../foundation/translate";
import { formatLength, formatSqft, type UnitSystem } from "../../foundation/units";
import type { Contour } from "../bridge/types";
import { footerMm, headerMm, pageMarginMm, pageSizeMm, type PrintLayout, type PrintLabel, type PrintPage, type PrintPart } from "./layout";

const svgNs = "http://www.w3.org/2000/svg";

/** What the header and footer say besides the map itself. */
export interface MapPageText {
  title: string;
  scopeLabel: string;
  machine: string | null;
  material: string | null;
  copies: number;
  filmSqft: number | null;
  datum: "bottom" | "top" | "centre" | null;
  system: UnitSystem;
  /** The date and time printed in the footer. */
  printedAt: Date;
}

/** Line and text sizes of the drawing, millimetres on paper. */
const edgeMm = 0.5;
const datumLineMm = 0.3;
const datumDashMm = 2;
const datumGapMm = 1.4;
const datumInsetMm = 1.6;
const datumTextMm = 2;
const contourMm = 0.25;
const labelMm = 3;
const haloMm = 2.2;

/** A number of a path's data: 4 decimals, never "-0.0000". */
function coord(value: number): string {
  const text = value.toFixed(4);
  return text === "-0.0000" ? "0.0000" : text;
}

/** "M{x},{y}L{x},{y}…" with "Z" for a closed contour. */
export function contourPathData(contour: Pick<Contour, "points" | "closed">): string {
  const steps = contour.points.map(([x, y], i) => `${i === 0 ? "M" : "L"}${coord(x)},${coord(y)}`);
  return steps.join("") + (contour.closed ? "Z" : "");
}

function el<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, text?: string): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function svg(tag: string, attrs: Record<string, string | number>): SVGElement {
  const node = document.createElementNS(svgNs, tag) as SVGElement;
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  return node;
}

function localDateTime(at: Date): string {
  const locale = currentLanguage() === "ru" ? "ru-RU" : "en-US";
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: "short", timeStyle: "short" }).format(at);
  } catch {
    return at.toLocaleString();
  }
}

function pageBox(layout: PrintLayout, className: string): HTMLElement {
  const { widthMm, heightMm } = pageSizeMm(layout.orientation);
  const page = el("section", `pl__page ${className}`);
  page.dataset.orientation = layout.orientation;
  page.style.cssText = [
    `width:${widthMm}mm`,
    `height:${heightMm}mm`,
    `padding:${pageMarginMm}mm`,
    "box-sizing:border-box",
    "overflow:hidden",
    "display:flex",
    "flex-direction:column",
  ].join(";");
  return page;
}

function headerLines(layout: PrintLayout, text: MapPageText): { left: string[]; right: string[] } {
  let parts = translate("{n} part(s)", { n: layout.parts.length });
  if (text.scopeLabel.trim() !== "") parts += ` · ${text.scopeLabel}`;
  if (text.copies > 1) parts += ` · ${translate("{n} copies", { n: text.copies })}`;
  const right: string[] = [];
  if (text.machine !== null && text.machine.trim() !== "") right.push(text.machine);
  const wide = translate("{width} wide", { width: formatLength(layout.blank.heightIn, "coarse", text.system) });
  right.push([text.material, wide].filter((t): t is string => t !== null && t.trim() !== "").join(" · "));
  if (text.filmSqft !== null && Number.isFinite(text.filmSqft)) {
    right.push(translate("{area} of film", { area: formatSqft(text.filmSqft, text.system) }));
  }
  return { left: [parts], right };
}

function mapHeader(layout: PrintLayout, text: MapPageText): HTMLElement {
  const header = el("header", "pl__head");
  header.style.cssText = `height:${headerMm}mm;flex:none;display:flex;justify-content:space-between;gap:6mm;overflow:hidden`;
  const lines = headerLines(layout, text);
  const left = el("div", "pl__headMain");
  left.append(el("div", "pl__title", text.title));
  for (const line of lines.left) left.append(el("div", "pl__line", line));
  const right = el("div", "pl__headSide");
  right.style.textAlign = "right";
  for (const line of lines.right) right.append(el("div", "pl__line", line));
  header.append(left, right);
  return header;
}

function drawing(layout: PrintLayout, page: PrintPage, datum: MapPageText["datum"]): SVGElement {
  const scale = layout.scaleMmPerIn;
  const mm = (v: number) => v / scale; // a length on paper, in the drawing's inches
  const width = page.toIn - page.fromIn;
  const height = layout.bottomIn - layout.topIn;
  const root = svg("svg", {
    xmlns: svgNs,
    class: "pl__map",
    width: `${width * scale}mm`,
    height: `${height * scale}mm`,
    viewBox: `${page.fromIn} ${layout.topIn} ${width} ${height}`,
  });
  const { blank } = layout;
  const blankTop = blank.atYIn;
  const blankBottom = blank.atYIn + blank.heightIn;
  const edge = { stroke: "#555", "stroke-width": mm(edgeMm), fill: "none" };
  for (const y of [blankTop, blankBottom]) {
    root.append(svg("line", { class: "pl__edge", x1: page.fromIn, y1: y, x2: page.toIn, y2: y, ...edge }));
  }
  for (const x of [0, blank.widthIn]) {
    if (x > page.fromIn && x < page.toIn) {
      root.append(svg("line", { class: "pl__end", x1: x, y1: blankTop, x2: x, y2: blankBottom, ...edge }));
    }
  }
  if (datum === "bottom" || datum === "top") {
    const y = datum === "bottom" ? blankBottom - mm(datumInsetMm) : blankTop + mm(datumInsetMm);
    root.append(
      svg("line", {
        class: "pl__datum",
        x1: page.fromIn,
        y1: y,
        x2: page.toIn,
        y2: y,
        stroke: "#888",
        "stroke-width": mm(datumLineMm),
        "stroke-dasharray": `${mm(datumDashMm)} ${mm(datumGapMm)}`,
        fill: "none",
      }),
    );
    const note = svg("text", {
      class: "pl__datumText",
      x: page.fromIn + mm(2),
      y: datum === "bottom" ? y - mm(0.8) : y + mm(0.8 + datumTextMm * 0.8),
      "font-size": mm(datumTextMm),
      fill: "#888",
    });
    note.textContent = translate("machine measures across from this edge");
    root.append(note);
  }
  for (const part of page.parts) {
    for (const contour of part.contours) {
      root.append(
        svg("path", {
          d: contourPathData(contour),
          fill: "none",
          stroke: "#000",
          "stroke-width": mm(contourMm),
          "stroke-linejoin": "round",
        }),
      );
    }
  }
  for (const part of page.parts) {
    if (part.label !== undefined) root.append(labelText(part, part.label, mm));
  }
  return root;
}

function labelText(part: PrintPart, label: PrintLabel, mm: (v: number) => number): SVGElement {
  const text = svg("text", {
    class: "pl__label",
    x: (part.left + part.right) / 2,
    y: (part.top + part.bottom) / 2,
    "font-size": mm(labelMm),
    "text-anchor": "middle",
    "dominant-baseline": "central",
    fill: "#000",
    stroke: "#fff",
    "stroke-width": mm(haloMm),
    "stroke-linejoin": "round",
    "paint-order": "stroke",
  });
  text.textContent = label.onPart === "name" ? `${label.number} ${label.name}` : String(label.number);
  return text;
}

function mapFooter(layout: PrintLayout, page: PrintPage, text: MapPageText): HTMLElement {
  const footer = el("footer", "pl__foot");
  footer.style.cssText = `height:${footerMm}mm;flex:none;display:flex;justify-content:space-between;align-items:flex-end;gap:6mm;overflow:hidden`;
  const along = translate("film {from} – {to} along the roll", {
    from: formatLength(page.fromIn, "coarse", text.system),
    to: formatLength(page.toIn, "coarse", text.system),
  });
  let when = localDateTime(text.printedAt);
  if (layout.pages.length > 1) when += ` · ${translate("map {index} of {pages}", { index: page.index, pages: layout.pages.length })}`;
  footer.append(el("span", "pl__along", along), el("span", "pl__when", when));
  return footer;
}

/** One map page: header, the strip of the roll it shows, footer. */
export function mapPage(layout: PrintLayout, page: PrintPage, text: MapPageText): HTMLElement {
  const box = pageBox(layout, "pl__page--map");
  box.dataset.map = String(page.index);
  const body = el("div", "pl__body");
  body.style.cssText = "flex:1;display:flex;align-items:center;justify-content:center;min-height:0;overflow:hidden";
  body.append(drawing(layout, page, text.datum));
  box.append(mapHeader(layout, text), body, mapFooter(layout, page, text));
  return box;
}

/** The page that lists the names drawn only as their numbers. */
export function listPage(layout: PrintLayout, title: string): HTMLElement {
  const box = pageBox(layout, "pl__page--list");
  box.append(el("div", "pl__title", title), el("div", "pl__line", translate("Parts numbered on the map")));
  const list = el("ol", "pl__list");
  for (const named of layout.listed) {
    const item = el("li");
    item.value = named.number;
    item.append(el("b", undefined, String(named.number)), document.createTextNode(` ${named.name}`));
    list.append(item);
  }
  box.append(list);
  return box;
}

/** The @page rule of a layout: A4 in its orientation, no page margin. */
export function pageRule(orientation: "portrait" | "landscape"): string {
  return `@page { size: A4 ${orientation}; margin: 0; }`;
}
