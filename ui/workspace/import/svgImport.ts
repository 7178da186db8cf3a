import type { ImportedDrawing } from "./drawing";
import { damageHint, importError } from "./importError";
import { translate } from "../../foundation/translate";
import { measureExpansion } from "../../editor/document/useExpansion";

const shapeNames = ["path", "polygon", "polyline", "rect", "circle", "ellipse", "line"];

const liveTextNote =
  "This file carries live text. A cutter needs outlines — convert text to curves in the drawing program, or it may cut nothing or the wrong shape.";
const bitmapNote = "Bitmap images in the file are ignored — only outlines can be cut.";

/** The first element's start tag: after the prolog, comments, processing instructions and the doctype. */
function rootTag(text: string): RegExpExecArray | null {
  const tag = /<([A-Za-z_][\w.-]*)(:[A-Za-z_][\w.-]*)?/g;
  let at = 0;
  for (;;) {
    const open = text.indexOf("<", at);
    if (open < 0) return null;
    const next = text[open + 1];
    if (text.startsWith("<!--", open)) {
      const end = text.indexOf("-->", open + 4);
      if (end < 0) return null;
      at = end + 3;
    } else if (next === "?" || next === "!") {
      const end = text.indexOf(">", open);
      if (end < 0) return null;
      at = end + 1;
    } else {
      tag.lastIndex = open;
      const m = tag.exec(text);
      return m !== null && m.index === open ? m : null;
    }
  }
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/**
 * Takes a namespace prefix off the root element: "<s:svg xmlns:s=…>" becomes
 * "<svg xmlns=…>", with every tag of that prefix de-prefixed.
 */
export function removeRootPrefix(text: string): string {
  const root = rootTag(text);
  if (root === null || root[2] === undefined) return text;
  const prefix = root[1] as string;
  const p = escapeRegExp(prefix);
  let out = text.replace(new RegExp(`<(/?)${p}:`, "g"), "<$1");
  const again = rootTag(out);
  if (again === null) return out;
  const start = again.index;
  const end = out.indexOf(">", start);
  if (end < 0) return out;
  const head = out.slice(start, end + 1);
  const prefixedAttr = new RegExp(`\\s+xmlns:${p}\\s*=\\s*("[^"]*"|'[^']*')`);
  const fixedHead = /\sxmlns\s*=/.test(head)
    ? head.replace(prefixedAttr, "")
    : head.replace(prefixedAttr, (whole) => whole.replace(`xmlns:${prefix}`, "xmlns"));
  out = out.slice(0, start) + fixedHead + out.slice(end + 1);
  return out;
}

function localName(el: Element): string {
  return (el.localName || el.nodeName).toLowerCase();
}

/**
 * Removes active content from a parsed document: script and foreignObject
 * elements with their content, "on…" attributes and links leaving the file.
 */
function stripActiveContent(doc: Document): void {
  const all = Array.from(doc.getElementsByTagName("*"));
  for (const el of all) {
    const name = localName(el);
    if (name === "script" || name === "foreignobject") {
      el.parentNode?.removeChild(el);
      continue;
    }
    for (const attr of Array.from(el.attributes)) {
      const attrName = (attr.localName || attr.name).toLowerCase();
      const unsafe = attrName.startsWith("on") || (attrName === "href" && !attr.value.trimStart().startsWith("#"));
      if (unsafe) el.removeAttributeNode(attr);
    }
  }
}

interface Parsed {
  readonly doc: Document;
}

function parseSvg(text: string): Parsed | null {
  if (typeof DOMParser === "undefined") return null;
  let doc: Document;
  try {
    doc = new DOMParser().parseFromString(text, "image/svg+xml");
  } catch {
    return null;
  }
  const root = doc.documentElement;
  if (root === null || doc.getElementsByTagName("parsererror").length > 0) return null;
  if (localName(root) !== "svg") return null;
  return { doc };
}

function countTags(text: string, names: readonly string[]): number {
  const re = new RegExp(`<(?:${names.join("|")})[\\s/>]`, "g");
  return text.match(re)?.length ?? 0;
}

function countElements(doc: Document, names: readonly string[]): number {
  let n = 0;
  for (const el of Array.from(doc.getElementsByTagName("*"))) if (names.includes(localName(el))) n++;
  return n;
}

/**
 * Reads an SVG text as it stands: the editor reads its size and shapes itself.
 * Throws `RepeatsTooOftenError` when its references expand past the bound.
 */
export function readSvgImport(text: string): ImportedDrawing {
  let markup = removeRootPrefix(text);
  if (!/<svg[\s/>]/.test(markup)) {
    throw importError("This file is not an SVG.", "It has no <svg> element, so there is nothing to read.");
  }
  const parsed = parseSvg(markup);
  let contours: number;
  let texts: number;
  let images: number;
  if (parsed !== null) {
    measureExpansion(parsed.doc.documentElement);
    try {
      stripActiveContent(parsed.doc);
      markup = new XMLSerializer().serializeToString(parsed.doc);
    } catch {
      // A document too deep to walk cannot be cleaned, so it is not passed on.
      throw importError("This file is not an SVG.", damageHint);
    }
    contours = countElements(parsed.doc, shapeNames);
    texts = countElements(parsed.doc, ["text"]);
    images = countElements(parsed.doc, ["image"]);
  } else {
    // The editor's own reader refuses what does not parse; it is passed on unchanged.
    contours = countTags(markup, shapeNames);
    texts = countTags(markup, ["text"]);
    images = countTags(markup, ["image"]);
  }
  if (contours === 0) throw importError("This SVG draws nothing.", "It parsed, but carries no paths or shapes.");
  const notes: string[] = [];
  if (texts > 0) notes.push(translate(liveTextNote));
  if (images > 0) notes.push(translate(bitmapNote));
  return { markup, format: "SVG", contours, notes };
}
