// Printing the customer's proposal: the sheet drawn as one A4 article in its
// own language inside the print element, the default-printer guard, and the
// print dialog. Built as plain DOM with every text set as text; the shop's logo
// (which may be SVG) is only ever an image of its bytes, so nothing in it runs.
import { errorText, log } from "../../foundation/log";
import { printOrSay, replacePrintElement, warnOfDefaultPrinter } from "../../cutting/print/printLayout";
import { formatMoneyIn } from "./money";
import { readQuoteView, readThumb } from "./quoteView";
import { buildQuoteSheet, type QuoteSheet, type QuoteSheetInput, type SheetBox, type SheetLine } from "./sheet";

const svgNs = "http://www.w3.org/2000/svg";
/** The room around a picture, as a share of the larger side of its box. */
export const picturePadding = 0.06;
/** How long the logo may take to decode before the dialog opens anyway. */
const logoWaitMs = 2000;

export interface QuoteSheetViewInput extends QuoteSheetInput {
  /** The letterhead's logo: its bytes, or an address to read them from. */
  logo?: Blob | string | null;
  /** The picture scale, 1 to 4; the stored one when absent. */
  thumb?: number | null;
  onProblem?: (sentence: string) => void;
  onWarn?: (sentence: string) => void;
}

export interface QuoteSheetViewResult {
  sections: number;
  lines: number;
  omitted: number;
}

let logoObjectUrl: string | null = null;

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

const present = (...texts: Array<string | null | undefined>): string[] =>
  texts.filter((t): t is string => typeof t === "string" && t.trim() !== "").map((t) => t.trim());

/** A sheet date as the sheet's language writes it. */
function sheetDate(isoDate: string, language: QuoteSheet["language"]): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(isoDate);
  return m && language === "ru" ? `${m[3]}.${m[2]}.${m[1]}` : isoDate;
}

function percent(rate: number, language: QuoteSheet["language"]): string {
  const number = new Intl.NumberFormat(language === "ru" ? "ru-RU" : "en-US", { maximumFractionDigits: 2 }).format(rate);
  return `${number}%`;
}

/** The view box of a part's picture: its box grown by 6 % of its larger side on every side; null without a size. */
export function pictureViewBox(box: SheetBox | null): string | null {
  if (box === null || ![box.x, box.y, box.w, box.h].every(Number.isFinite)) return null;
  const side = Math.max(box.w, box.h);
  if (!(side > 0)) return null;
  const pad = side * picturePadding;
  return `${box.x - pad} ${box.y - pad} ${box.w + 2 * pad} ${box.h + 2 * pad}`;
}

function picture(line: SheetLine): SVGElement {
  const pic = svg("svg", { class: "qs__pic", xmlns: svgNs, "aria-hidden": "true" });
  const viewBox = pictureViewBox(line.box);
  if (viewBox === null || line.box === null) return pic;
  pic.setAttribute("viewBox", viewBox);
  pic.setAttribute("preserveAspectRatio", "xMidYMid meet");
  const stroke = { fill: "none", stroke: "#222", "stroke-width": 1, "vector-effect": "non-scaling-stroke", "stroke-linejoin": "round" };
  if (line.paths.length > 0) {
    for (const d of line.paths) pic.append(svg("path", { d, ...stroke }));
  } else {
    const { x, y, w, h } = line.box;
    pic.append(svg("rect", { x, y, width: w, height: h, ...stroke }));
  }
  return pic;
}

function head(sheet: QuoteSheet, logoUrl: string | null): HTMLElement {
  const { shop, words, language } = sheet;
  const header = el("header", "qs__head");
  const left = el("div", "qs__shop");
  if (logoUrl !== null) {
    const img = el("img", "qs__logo");
    img.alt = "";
    img.src = logoUrl;
    left.append(img);
  }
  if (shop.title.trim() !== "") left.append(el("div", "qs__shopTitle", shop.title.trim()));
  for (const line of present(shop.legalLine, shop.address)) left.append(el("div", "qs__shopLine", line));
  const contacts = present(shop.phone, shop.email, shop.website);
  if (contacts.length > 0) {
    // Each contact stays whole; the line breaks only between them.
    const line = el("div", "qs__shopLine");
    contacts.forEach((contact, i) => {
      if (i > 0) line.append(" · ");
      line.append(el("span", "qs__contact", contact));
    });
    left.append(line);
  }
  const right = el("div", "qs__doc");
  right.append(el("div", "qs__docTitle", words.title), el("div", "qs__ref", sheet.reference));
  right.append(el("div", "qs__date", sheetDate(sheet.issued, language)));
  if (sheet.validUntil !== null) {
    right.append(el("div", "qs__date", `${words.validUntil} ${sheetDate(sheet.validUntil, language)}`));
  }
  header.append(left, right);
  return header;
}

function customerBlock(sheet: QuoteSheet): HTMLElement | null {
  const c = sheet.customer;
  if (c === null) return null;
  const w = sheet.words;
  const pairs: Array<[string, string | null]> = [
    [w.customer, c.name],
    [w.phone, c.phone],
    [w.email, c.email],
    [w.vehicle, c.vehicle],
    [w.vin, c.vin],
    [w.plate, c.plate],
  ];
  const shown = pairs.filter((p): p is [string, string] => p[1] !== null && p[1].trim() !== "");
  if (shown.length === 0) return null;
  const block = el("dl", "qs__customer");
  for (const [key, value] of shown) {
    const pair = el("div", "qs__pair");
    pair.append(el("dt", undefined, key), el("dd", undefined, value.trim()));
    block.append(pair);
  }
  return block;
}

function body(sheet: QuoteSheet): HTMLElement {
  const money = (amount: number) => formatMoneyIn(amount, sheet.currency, sheet.language);
  const main = el("div", "qs__body");
  for (const section of sheet.sections) {
    const group = el("section", "qs__section");
    if (sheet.sections.length > 1) {
      const h = el("h2", "qs__sectionHead");
      h.append(el("span", undefined, section.name), el("span", "qs__money", money(section.total)));
      group.append(h);
    }
    const list = el("ul", "qs__lines");
    for (const line of section.lines) {
      const item = el("li", "qs__line");
      const text = el("div", "qs__lineText");
      text.append(el("div", "qs__lineName", line.name));
      if (line.film !== null && line.film.trim() !== "") text.append(el("div", "qs__film", line.film.trim()));
      item.append(picture(line), text, el("div", "qs__money", money(line.price)));
      list.append(item);
    }
    group.append(list);
    main.append(group);
  }
  return main;
}

function foot(sheet: QuoteSheet): HTMLElement {
  const { settlement: s, words: w, language } = sheet;
  const money = (amount: number) => formatMoneyIn(amount, sheet.currency, language);
  const footer = el("footer", "qs__foot");
  const sums = el("div", "qs__sums");
  const row = (label: string, amount: string, className = "qs__sum") => {
    const r = el("div", className);
    r.append(el("span", undefined, label), el("span", "qs__money", amount));
    sums.append(r);
  };
  if (!s.plain) {
    row(w.subtotal, money(s.subtotal));
    if (s.discount !== null) {
      const label = s.discount.label === "percent" ? `${w.discount} ${percent(s.discount.value, language)}` : w.discount;
      row(label, `-${money(s.discount.amount)}`);
    }
    if (s.tax !== null) row(`${s.tax.name} ${percent(s.tax.rate, language)}`, money(s.tax.amount));
    if (s.fee !== null) row(`${s.fee.name} ${percent(s.fee.rate, language)}`, money(s.fee.amount));
  }
  row(w.total, money(sheet.total), "qs__sum qs__total");
  footer.append(sums);
  if (sheet.comment !== null) footer.append(el("p", "qs__comment", sheet.comment));
  const terms = sheet.shop.terms?.trim() ?? "";
  if (terms !== "") footer.append(el("p", "qs__terms", terms));
  return footer;
}

/** The sheet as one article in its own language. */
export function quoteArticle(sheet: QuoteSheet, logoUrl: string | null): HTMLElement {
  const article = el("article", "qs__page");
  article.lang = sheet.language;
  const customer = customerBlock(sheet);
  article.append(head(sheet, logoUrl));
  if (customer !== null) article.append(customer);
  article.append(body(sheet), foot(sheet));
  return article;
}

/** An object URL of the logo's bytes, or null when there is none or it cannot be read. */
async function logoObjectUrlOf(logo: Blob | string | null | undefined): Promise<string | null> {
  if (logo === null || logo === undefined || logo === "") return null;
  try {
    let bytes: Blob;
    if (typeof logo === "string") {
      const response = await fetch(logo);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      bytes = await response.blob();
    } else {
      bytes = logo;
    }
    return bytes.size > 0 ? URL.createObjectURL(bytes) : null;
  } catch (thrown) {
    log.warn("print quote: the logo could not be read", { error: errorText(thrown) });
    return null;
  }
}

async function logoDecoded(holder: HTMLElement): Promise<void> {
  const img = holder.querySelector<HTMLImageElement>("img.qs__logo");
  if (img === null || typeof img.decode !== "function") return;
  await Promise.race([img.decode().catch(() => undefined), new Promise((done) => setTimeout(done, logoWaitMs))]);
}

/** Prints the proposal. Never throws: a refused dialog goes to `onProblem`. */
export async function QuoteSheetView(input: QuoteSheetViewInput): Promise<QuoteSheetViewResult> {
  const sheet = buildQuoteSheet(input);
  const thumb = input.thumb === undefined || input.thumb === null ? readQuoteView().thumb : readThumb(input.thumb);
  const logoUrl = await logoObjectUrlOf(input.logo);
  if (logoObjectUrl !== null) URL.revokeObjectURL(logoObjectUrl);
  logoObjectUrl = logoUrl;
  const holder = replacePrintElement("@page { size: A4 portrait; margin: 0; }", [quoteArticle(sheet, logoUrl)], {
    "data-thumb": String(thumb),
    style: `--qs-thumb: ${thumb}`,
  });
  const lines = sheet.sections.reduce((n, s) => n + s.lines.length, 0);
  log.info("print quote", { ref: sheet.reference, sections: sheet.sections.length, lines });
  warnOfDefaultPrinter(input.onWarn, input.onProblem);
  await logoDecoded(holder);
  await printOrSay(input.onProblem);
  return { sections: sheet.sections.length, lines, omitted: sheet.omitted };
}
