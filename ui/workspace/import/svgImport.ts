import { bitmapNote, type ImportedDrawing } from "./drawing";
import { damageHint, importError } from "./importError";
import { translate } from "../../foundation/translate";
import { childElements, elementsUnder, idMap, measureExpansion, referenceOf } from "../../editor/document/useExpansion";

const shapeNames = ["path", "polygon", "polyline", "rect", "circle", "ellipse", "line"];

const liveTextNote =
  "This file carries live text. A cutter needs outlines — convert text to curves in the drawing program, or it may cut nothing or the wrong shape.";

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
 * Answers the elements that are left, in document order.
 */
function stripActiveContent(all: readonly Element[]): Element[] {
  const kept: Element[] = [];
  let removed: Element | null = null;
  for (const el of all) {
    if (removed !== null && removed.contains(el)) continue;
    removed = null;
    const name = localName(el);
    if (name === "script" || name === "foreignobject") {
      el.parentNode?.removeChild(el);
      removed = el;
      continue;
    }
    for (const attr of Array.from(el.attributes)) {
      const attrName = (attr.localName || attr.name).toLowerCase();
      const unsafe = attrName.startsWith("on") || (attrName === "href" && !attr.value.trimStart().startsWith("#"));
      if (unsafe) el.removeAttributeNode(attr);
    }
    kept.push(el);
  }
  return kept;
}

const hiddenContainers = new Set(["defs", "symbol", "clippath", "mask", "pattern", "marker"]);
const gradientNames = new Set(["lineargradient", "radialgradient"]);
const leftOutNote = "Left out {n} element(s) this reader could not use: {names}.";
const clipsIgnoredNote =
  "{n} clipping path(s) or mask(s) were ignored — the shapes come in whole. Trim them in the editor if the file meant them cut smaller.";

/** The element an in-file reference names, if any. */
function targetOf(el: Element, byId: ReadonlyMap<string, Element>): Element | undefined {
  const id = referenceOf(el);
  return id === null ? undefined : byId.get(id);
}

/** Stops of a gradient, following its href chain (a loop ends the chain). */
function gradientStops(gradient: Element, byId: ReadonlyMap<string, Element>): number {
  const seen = new Set<Element>();
  for (let g: Element | undefined = gradient; g !== undefined && !seen.has(g); ) {
    seen.add(g);
    const stops = childElements(g).filter((c) => localName(c) === "stop").length;
    if (stops > 0) return stops;
    g = targetOf(g, byId);
    if (g !== undefined && !gradientNames.has(localName(g))) return 0;
  }
  return 0;
}

const xlinkNs = "http://www.w3.org/1999/xlink";

/** The element's name as the file writes it, for the notes. */
function writtenName(el: Element): string {
  return el.localName || el.nodeName;
}

/** The family an element's href may lead through: gradients inherit from gradients, patterns from patterns. */
function hrefFamily(el: Element): "gradient" | "pattern" | null {
  const name = localName(el);
  if (gradientNames.has(name)) return "gradient";
  return name === "pattern" ? "pattern" : null;
}

/** Whether a gradient carries stops, or a pattern content, of its own. */
function hasOwnContent(el: Element): boolean {
  const children = childElements(el);
  return gradientNames.has(localName(el)) ? children.some((c) => localName(c) === "stop") : children.length > 0;
}

/**
 * Drops the gradient and pattern references the scene library would follow
 * for ever, and a gradient's link to something that is not a gradient. In a
 * chain that loops back on itself the link cut is that of a member carrying
 * its own stops or content, so the others still inherit them; without one it
 * is the link that closes the loop. Returns the elements whose reference was dropped.
 */
function dropHrefLoops(all: readonly Element[], byId: ReadonlyMap<string, Element>): Element[] {
  const cut: Element[] = [];
  const dropHref = (el: Element): void => {
    el.removeAttribute("href");
    el.removeAttributeNS(xlinkNs, "href");
    cut.push(el);
  };
  for (const el of all) {
    const family = hrefFamily(el);
    if (family === null) continue;
    const seen = new Set<Element>([el]);
    for (let at = el; ; ) {
      const target = targetOf(at, byId);
      if (target === undefined) break;
      if (hrefFamily(target) !== family) {
        // The scene library takes a gradient's reference for a gradient; a pattern's it does not follow.
        if (family === "gradient") dropHref(at);
        break;
      }
      if (seen.has(target)) {
        const ring: Element[] = [];
        for (let member = target; ; member = targetOf(member, byId) as Element) {
          ring.push(member);
          if (member === at) break;
        }
        dropHref(ring.find(hasOwnContent) ?? at);
        break;
      }
      seen.add(target);
      at = target;
    }
  }
  return cut;
}

/**
 * Takes out what the scene library cannot read, so one bad element does not
 * empty the drawing: uses of missing or enclosing elements, polygons without
 * points, paths that do not start with a move, and paint that names no usable
 * gradient (the shape keeps its outline), and gradient or pattern references
 * that loop. Returns the elements taken out or cut loose.
 */
function dropUnusable(doc: Document, all: readonly Element[], byId: ReadonlyMap<string, Element>): Element[] {
  const left = new Set<Element>(dropHrefLoops(all, byId));
  const drop = (el: Element): void => {
    left.add(el);
    el.parentNode?.removeChild(el);
  };
  // A gradient of fewer than two stops stops the scene library wherever it stands, used or not.
  const badGradients = all.filter((el) => gradientNames.has(localName(el)) && gradientStops(el, byId) < 2);
  for (const gradient of badGradients) drop(gradient);
  const paintUrl = /^\s*url\(\s*['"]?#([^)'"]*)['"]?\s*\)/;
  for (const el of all) {
    if (!doc.documentElement.contains(el)) continue;
    const name = localName(el);
    if (name === "use") {
      const target = targetOf(el, byId);
      if (target === undefined || target.contains(el) || target.getElementsByTagName("use").length > 0 && usesLoop(target, byId)) {
        drop(el);
        continue;
      }
    } else if ((name === "polygon" || name === "polyline") && (el.getAttribute("points") ?? "").trim() === "") {
      drop(el);
      continue;
    } else if (name === "path" && !/^\s*[Mm]/.test(el.getAttribute("d") ?? "")) {
      drop(el);
      continue;
    }
    for (const attr of ["fill", "stroke"]) {
      const m = paintUrl.exec(el.getAttribute(attr) ?? "");
      if (m === null) continue;
      const target = byId.get(m[1] as string);
      const usable = target !== undefined && gradientNames.has(localName(target)) && gradientStops(target, byId) >= 2;
      if (!usable) el.setAttribute(attr, attr === "fill" ? "none" : "#000000");
    }
    for (const attr of ["clip-path", "mask"]) {
      const m = paintUrl.exec(el.getAttribute(attr) ?? "");
      if (m === null) continue;
      const target = byId.get(m[1] as string);
      if (target === undefined || target.contains(el) || el.contains(target)) el.removeAttribute(attr);
    }
  }
  return [...left];
}

/**
 * Takes live text out: the import draws no text and a cutter cuts none, so
 * text kept in the document would count in sizes, nest counts, film and prices.
 * A group that held nothing but text goes with it, so that the parts beside it
 * stay the drawing's only content. Returns the text elements taken out.
 */
function dropLiveText(doc: Document, all: readonly Element[]): Element[] {
  const texts = all.filter((el) => localName(el) === "text" && doc.documentElement.contains(el));
  for (const text of texts) {
    let gone: Element = text;
    for (let up = text.parentElement; up !== null && up !== doc.documentElement && localName(up) === "g" && childElements(up).length === 1; up = up.parentElement) {
      gone = up;
    }
    gone.parentNode?.removeChild(gone);
  }
  return texts;
}

/** A `use` whose target, followed through further uses, comes back to itself. */
function usesLoop(start: Element, byId: ReadonlyMap<string, Element>): boolean {
  const seen = new Set<Element>([start]);
  const queue = [start];
  while (queue.length > 0) {
    const el = queue.pop() as Element;
    for (const use of Array.from(el.getElementsByTagName("use"))) {
      const target = targetOf(use, byId);
      if (target === undefined) continue;
      if (target === start || target.contains(start)) return true;
      if (!seen.has(target)) {
        seen.add(target);
        queue.push(target);
      }
    }
  }
  return false;
}

function isHidden(el: Element): boolean {
  for (let node: Element | null = el; node !== null; node = node.parentElement) {
    if (hiddenContainers.has(localName(node))) return true;
  }
  return false;
}

/** A presentation property as the element sets it, by attribute or in its style; null when it does not. */
function ownProperty(el: Element, name: string): string | null {
  const style = el.getAttribute("style");
  if (style !== null) {
    const m = new RegExp(`(?:^|;)\\s*${name}\\s*:\\s*([^;]*)`, "i").exec(style);
    if (m !== null && (m[1] as string).trim() !== "") return (m[1] as string).trim();
  }
  const value = el.getAttribute(name);
  return value === null || value.trim() === "" ? null : value.trim();
}

/** What the drawing shows: its shapes, and the clip paths and masks they are shown through. */
interface DrawnContent {
  shapes: number;
  /** Clip paths and masks (each once), and clips of the drawn elements' own shape. */
  clips: Set<Element>;
}

const inFileUrl = /^\s*url\(\s*['"]?#([^)'"]*)['"]?\s*\)/;

/**
 * Shapes that are drawn: none inside definitions, symbols, clip paths, masks,
 * patterns or markers, except as many times as a `use` places them, and none
 * that `display: none` or `visibility: hidden` keeps out of sight.
 */
function drawnContent(root: Element, byId: ReadonlyMap<string, Element>, names: readonly string[]): DrawnContent {
  const clips = new Set<Element>();
  const walk = (el: Element, depth: number, placed: boolean, visible: boolean): number => {
    const name = localName(el);
    if (!placed && hiddenContainers.has(name)) return 0;
    if (ownProperty(el, "display")?.toLowerCase() === "none") return 0;
    const visibility = ownProperty(el, "visibility")?.toLowerCase();
    const shown = visibility === "hidden" || visibility === "collapse" ? false : visibility === "visible" ? true : visible;
    for (const property of ["clip-path", "mask"]) {
      const value = ownProperty(el, property);
      if (value === null || value.toLowerCase() === "none") continue;
      const url = inFileUrl.exec(value);
      const target = url === null ? el : byId.get(url[1] as string);
      if (target !== undefined) clips.add(target);
    }
    if (names.includes(name)) return shown ? 1 : 0;
    let n = 0;
    if (name === "use" && depth < 16) {
      const target = targetOf(el, byId);
      // A use of a drawn element repeats a counted shape; one of a definition draws it first.
      if (target !== undefined && isHidden(target)) n += walk(target, depth + 1, true, shown);
    }
    for (const child of childElements(el)) n += walk(child, depth, false, shown);
    return n;
  };
  return { shapes: walk(root, 0, false, true), clips };
}

/**
 * Takes out paths with no path data: they draw nothing (cairo writes one for
 * every blank glyph), so nothing is said about them. Answers whether any went.
 */
function dropEmptyPaths(elements: readonly Element[]): boolean {
  let dropped = false;
  for (const el of elements) {
    if (localName(el) !== "path" || (el.getAttribute("d") ?? "").trim() !== "") continue;
    el.parentNode?.removeChild(el);
    dropped = true;
  }
  return dropped;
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

function countElements(elements: readonly Element[], name: string): number {
  let n = 0;
  for (const el of elements) if (localName(el) === name) n++;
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
  let clips = 0;
  let dropped: string[] = [];
  if (parsed !== null) {
    // The tree is walked once into a list of its elements, and their ids mapped once;
    // the map is made again from the list only where elements were taken out.
    const root = parsed.doc.documentElement;
    const all = elementsUnder(root);
    let byId = idMap(all);
    measureExpansion(root, byId);
    let elements: Element[];
    try {
      elements = stripActiveContent(all);
      if (dropEmptyPaths(elements)) elements = elements.filter((el) => root.contains(el));
      if (elements.length < all.length) byId = idMap(elements);
      texts = countElements(elements, "text");
      const left = [...dropUnusable(parsed.doc, elements, byId), ...dropLiveText(parsed.doc, elements)];
      dropped = left.map(writtenName);
      if (left.length > 0) {
        elements = elements.filter((el) => root.contains(el));
        byId = idMap(elements);
      }
      markup = new XMLSerializer().serializeToString(parsed.doc);
      const drawn = drawnContent(root, byId, shapeNames);
      contours = drawn.shapes;
      clips = drawn.clips.size;
    } catch {
      // A document too deep to walk cannot be cleaned, so it is not passed on.
      throw importError("This file is not an SVG.", damageHint);
    }
    images = countElements(elements, "image");
  } else {
    // The editor's own reader refuses what does not parse; it is passed on unchanged.
    contours = countTags(markup, shapeNames);
    texts = countTags(markup, ["text"]);
    images = countTags(markup, ["image"]);
  }
  if (contours === 0) throw importError("This SVG draws nothing.", "It parsed, but carries no paths or shapes.");
  const notes: string[] = [];
  if (dropped.length > 0) {
    notes.push(translate(leftOutNote, { n: dropped.length, names: [...new Set(dropped)].join(", ") }));
  }
  if (texts > 0) notes.push(translate(liveTextNote));
  if (images > 0) notes.push(translate(bitmapNote));
  if (clips > 0) notes.push(translate(clipsIgnoredNote, { n: clips }));
  return { markup, format: "SVG", contours, notes };
}
