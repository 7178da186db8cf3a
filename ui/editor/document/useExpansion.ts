// What a drawing's `<use>` references expand to. Each reference draws its
// target again, so groups that use each other grow exponentially; the count is
// taken over the parsed tree before anything is drawn, each element once, and
// a drawing past the bound is refused whole.

/** Drawn elements a file may expand to through its references. */
export const maxDrawnElements = 200_000;
/** Levels of references inside references a file may nest. */
export const maxReferenceLevels = 64;

export const repeatsTooOften = "{file} repeats its drawing too often to open (more than 200,000 shapes).";

/** The drawing expands past `maxDrawnElements` shapes or `maxReferenceLevels` levels of references. */
export class RepeatsTooOftenError extends Error {
  constructor(readonly shapes: number, readonly levels: number) {
    super(`the drawing expands to more than ${maxDrawnElements} shapes or ${maxReferenceLevels} levels of references`);
    this.name = "RepeatsTooOftenError";
  }
}

const drawnNames = new Set(["path", "polygon", "polyline", "rect", "circle", "ellipse", "line", "text", "image"]);
/** Containers whose content is drawn only where it is used. */
const notDrawnInPlace = new Set(["defs", "symbol"]);

function nameOf(el: Element): string {
  return (el.localName || el.nodeName).toLowerCase();
}

/** The element and everything under it, in document order, walked once without recursion. */
export function elementsUnder(root: Element): Element[] {
  const out: Element[] = [];
  let el: Element | null = root;
  while (el !== null) {
    out.push(el);
    if (el.firstElementChild !== null) {
      el = el.firstElementChild;
      continue;
    }
    while (el !== null && el !== root && el.nextElementSibling === null) el = el.parentElement;
    el = el === null || el === root ? null : el.nextElementSibling;
  }
  return out;
}

/** The direct children of an element, without a live collection. */
export function childElements(el: Element): Element[] {
  const out: Element[] = [];
  for (let child = el.firstElementChild; child !== null; child = child.nextElementSibling) out.push(child);
  return out;
}

/** Each id to the first of `elements` that carries it. */
export function idMap(elements: readonly Element[]): Map<string, Element> {
  const byId = new Map<string, Element>();
  for (const el of elements) {
    const id = el.getAttribute("id");
    if (id !== null && !byId.has(id)) byId.set(id, el);
  }
  return byId;
}

/** The id an in-file reference (`href` or `xlink:href`, "#id") names, or null. */
export function referenceOf(el: Element): string | null {
  const href = el.getAttribute("href") ?? el.getAttribute("xlink:href") ?? el.getAttributeNS("http://www.w3.org/1999/xlink", "href");
  if (href === null) return null;
  const trimmed = href.trim();
  return trimmed.startsWith("#") ? trimmed.slice(1) : null;
}

interface Expansion {
  readonly shapes: number;
  readonly levels: number;
}

/**
 * The shapes the drawing under `root` expands to and the deepest nesting of
 * its references. Reference cycles and references to nothing draw nothing.
 * Walks without recursion, so a deep tree cannot overflow the stack. A caller
 * that has the elements' ids mapped already passes the map.
 */
export function measureExpansion(root: Element, byId: ReadonlyMap<string, Element> = idMap(elementsUnder(root).slice(1))): Expansion {
  const done = new Map<Element, Expansion>();
  const open = new Set<Element>();
  const parts = (el: Element): Element[] => {
    if (nameOf(el) === "use") {
      const id = referenceOf(el);
      const target = id === null ? undefined : byId.get(id);
      return target === undefined ? [] : [target];
    }
    return childElements(el).filter((child) => !notDrawnInPlace.has(nameOf(child)));
  };
  // A frame holds the parts of its element once they are listed, for adding up when they are done.
  const stack: { el: Element; parts: Element[] | null }[] = [{ el: root, parts: null }];
  while (stack.length > 0) {
    const frame = stack.pop() as { el: Element; parts: Element[] | null };
    const { el } = frame;
    if (frame.parts === null) {
      if (done.has(el) || open.has(el)) continue;
      open.add(el);
      const own = parts(el);
      stack.push({ el, parts: own });
      for (const part of own) if (!done.has(part) && !open.has(part)) stack.push({ el: part, parts: null });
      continue;
    }
    open.delete(el);
    let shapes = drawnNames.has(nameOf(el)) ? 1 : 0;
    let levels = 0;
    for (const part of frame.parts) {
      const below = done.get(part);
      if (below === undefined) continue; // a cycle: drawing it again draws nothing
      shapes = Math.min(shapes + below.shapes, maxDrawnElements + 1);
      levels = Math.max(levels, below.levels);
    }
    if (nameOf(el) === "use") levels += 1;
    const expansion = { shapes, levels };
    done.set(el, expansion);
    if (shapes > maxDrawnElements || levels > maxReferenceLevels) throw new RepeatsTooOftenError(shapes, levels);
  }
  return done.get(root) ?? { shapes: 0, levels: 0 };
}
