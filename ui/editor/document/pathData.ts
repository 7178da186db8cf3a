// Path text (`d`) read straight into the scene library's segments. Its own
// reader turns every command into points, segments and a change notice per
// node, which is most of an open's time on a whole kit; this one reads the
// numbers in one pass, works the outline out in plain arrays and hands each
// outline its segments at once. The result is the same item, number for
// number: the same words are read as numbers in the same way, relative
// commands add to the same current point, and a closing command folds the last
// node onto the first by the same rule. Commands other than moves, lines and
// cubic curves, and text the library would refuse, are left to the library.
import paper from "paper";

/** One outline worked out from the text: per node x, y, handle-in x, y, handle-out x, y. */
export interface ReadOutline {
  nodes: number[];
  closed: boolean;
}

/** A path's text read: one outline, or (`compound`) the outlines of a compound path in order. */
export interface ReadPathData {
  compound: boolean;
  outlines: ReadOutline[];
}

/** How far apart the first and last node may lie for a closing command to fold them into one. */
const closeTolerance = 1e-12;
const exactPowers = [1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22];
const largestExact = 9007199254740991;

const enum Code {
  plus = 43,
  minus = 45,
  dot = 46,
  zero = 48,
  nine = 57,
  upperE = 69,
  lowerE = 101,
}

function isDigit(code: number): boolean {
  return code >= Code.zero && code <= Code.nine;
}

/** The command a letter starts: its lower-case code, "?" for a command read here by the library only, "" for no command. */
function commandOf(code: number): string {
  switch (code | 32) {
    case 109:
      return "m";
    case 108:
      return "l";
    case 104:
      return "h";
    case 118:
      return "v";
    case 99:
      return "c";
    case 122:
      return "z";
    case 115:
    case 113:
    case 116:
    case 97:
      return "?";
    default:
      return "";
  }
}

/**
 * Reads the numbers of one command's text, from `from` up to the next command
 * letter, into `out` and returns where that letter is. A number is an optional
 * sign, digits with at most one point (at least one digit; a point may end
 * it), and an optional exponent with digits; anything else is passed over.
 * Six NaN follow the numbers: a number the text lacks reads as NaN.
 */
function readNumbers(text: string, from: number, out: number[]): number {
  const to = text.length;
  let i = from;
  while (i < to) {
    let code = text.charCodeAt(i);
    const start = i;
    let negative = false;
    let at = i;
    if (code === Code.plus || code === Code.minus) {
      negative = code === Code.minus;
      at = i + 1;
      code = at < to ? text.charCodeAt(at) : 0;
    }
    if (!isDigit(code) && code !== Code.dot) {
      if (at === i && commandOf(code) !== "") break;
      i++;
      continue;
    }
    // Digits, then a point and digits, or digits with an optional point.
    let end = at;
    let mantissa = 0;
    let fraction = 0;
    while (end < to && isDigit((code = text.charCodeAt(end)))) {
      mantissa = mantissa * 10 + (code - Code.zero);
      end++;
    }
    const whole = end - at;
    if (end < to && text.charCodeAt(end) === Code.dot) {
      let after = end + 1;
      while (after < to && isDigit((code = text.charCodeAt(after)))) {
        mantissa = mantissa * 10 + (code - Code.zero);
        after++;
      }
      fraction = after - end - 1;
      if (fraction === 0 && whole === 0) {
        // A lone point is no number; nor is a sign before one.
        i++;
        continue;
      }
      end = after;
    } else if (whole === 0) {
      i++;
      continue;
    }
    let exponent = false;
    if (end < to && ((code = text.charCodeAt(end)) === Code.lowerE || code === Code.upperE)) {
      let digits = end + 1;
      if (digits < to && ((code = text.charCodeAt(digits)) === Code.plus || code === Code.minus)) digits++;
      if (digits < to && isDigit(text.charCodeAt(digits))) {
        exponent = true;
        end = digits + 1;
        while (end < to && isDigit(text.charCodeAt(end))) end++;
      }
    }
    if (!exponent && mantissa <= largestExact && fraction < exactPowers.length) {
      // Both numbers are exact, so the one rounding of the division is the rounding of the written value.
      const value = mantissa / exactPowers[fraction]!;
      out.push(negative ? -value : value);
    } else {
      out.push(Number(text.slice(start, end)));
    }
    i = end;
  }
  out.push(NaN, NaN, NaN, NaN, NaN, NaN);
  return i;
}

/**
 * Reads a path's text the way the scene library does; null when it holds a
 * command only the library reads (arcs, smooth and quadratic curves) or when the
 * library would refuse it (a line or curve before any move in a compound path,
 * a curve before any node), so that the library reads it, or refuses it, itself.
 */
export function readPathData(text: string): ReadPathData | null {
  const compound = (text.match(/m/gi) ?? []).length > 1 || /z\s*\S+/i.test(text);
  const outlines: ReadOutline[] = [];
  let outline: ReadOutline | null = compound ? null : { nodes: [], closed: false };
  if (outline) outlines.push(outline);
  const numbers: number[] = [];
  let currentX = 0;
  let currentY = 0;
  let startX = 0;
  let startY = 0;
  let previous = "";

  const moveTo = (x: number, y: number): void => {
    if (compound) {
      // A compound path starts a new outline unless the last one is still empty.
      if (!outline || outline.nodes.length > 0) {
        outline = { nodes: [], closed: false };
        outlines.push(outline);
      }
      outline.nodes.push(x, y, 0, 0, 0, 0);
    } else {
      // A single path's first node is moved; a move after two or more nodes changes nothing.
      const nodes = outline!.nodes;
      if (nodes.length === 6) nodes.length = 0;
      if (nodes.length === 0) nodes.push(x, y, 0, 0, 0, 0);
    }
  };

  const length = text.length;
  let i = 0;
  while (i < length && commandOf(text.charCodeAt(i)) === "") i++;
  while (i < length) {
    const letter = text.charCodeAt(i);
    const command = commandOf(letter);
    if (command === "?") return null;
    numbers.length = 0;
    const end = readNumbers(text, i + 1, numbers);
    const count = numbers.length - 6;
    const relative = letter >= 97;
    const at = (index: number): number => numbers[index]!;
    if (previous === "z" && command !== "m" && command !== "z") moveTo(currentX, currentY);
    if (command !== "m" && command !== "z" && compound && !outline) return null;
    switch (command) {
      case "m":
      case "l": {
        let move = command === "m";
        for (let j = 0; j < count; j += 2) {
          const x = relative ? at(j) + currentX : at(j);
          const y = relative ? at(j + 1) + currentY : at(j + 1);
          currentX = x;
          currentY = y;
          if (move) {
            moveTo(x, y);
            startX = x;
            startY = y;
            move = false;
          } else {
            outline!.nodes.push(x, y, 0, 0, 0, 0);
          }
        }
        break;
      }
      case "h":
      case "v":
        for (let j = 0; j < count; j++) {
          if (command === "h") currentX = relative ? at(j) + currentX : at(j);
          else currentY = relative ? at(j) + currentY : at(j);
          outline!.nodes.push(currentX, currentY, 0, 0, 0, 0);
        }
        break;
      case "c": {
        for (let j = 0; j < count; j += 6) {
          const nodes = outline!.nodes;
          if (nodes.length === 0) return null;
          const x1 = relative ? at(j) + currentX : at(j);
          const y1 = relative ? at(j + 1) + currentY : at(j + 1);
          const x2 = relative ? at(j + 2) + currentX : at(j + 2);
          const y2 = relative ? at(j + 3) + currentY : at(j + 3);
          const x = relative ? at(j + 4) + currentX : at(j + 4);
          const y = relative ? at(j + 5) + currentY : at(j + 5);
          const last = nodes.length - 6;
          // A handle set on a node takes 0 for NaN and for -0, as the library's setter does.
          nodes[last + 4] = x1 - nodes[last]! || 0;
          nodes[last + 5] = y1 - nodes[last + 1]! || 0;
          nodes.push(x, y, x2 - x, y2 - y, 0, 0);
          currentX = x;
          currentY = y;
        }
        break;
      }
      case "z": {
        if (!outline) return null;
        outline.closed = true;
        const nodes = outline.nodes;
        const last = nodes.length - 6;
        if (last > 0) {
          const dx = nodes[last]! - nodes[0]!;
          const dy = nodes[last + 1]! - nodes[1]!;
          if (Math.sqrt(dx * dx + dy * dy) <= closeTolerance) {
            nodes[2] = nodes[last + 2]! || 0;
            nodes[3] = nodes[last + 3]! || 0;
            nodes.length = last;
          }
        }
        currentX = startX;
        currentY = startY;
        break;
      }
    }
    previous = command;
    i = end;
  }
  return { compound, outlines };
}

interface PathInternals {
  _add(segments: paper.Segment[]): void;
}

const itemStatics = paper.Item as unknown as { NO_INSERT: object };
/** The library's segment made of six numbers: the point, then the handles in and out. */
const NumberSegment = paper.Segment as unknown as new (x: number, y: number, inX: number, inY: number, outX: number, outY: number) => paper.Segment;

function segmentsOf(nodes: readonly number[]): paper.Segment[] {
  const segments: paper.Segment[] = new Array(nodes.length / 6);
  for (let k = 0, n = 0; n < nodes.length; k++, n += 6) {
    segments[k] = new NumberSegment(nodes[n]!, nodes[n + 1]!, nodes[n + 2]!, nodes[n + 3]!, nodes[n + 4]!, nodes[n + 5]!);
  }
  return segments;
}

function fill(path: paper.Path, outline: ReadOutline): void {
  if (outline.nodes.length > 0) (path as unknown as PathInternals)._add(segmentsOf(outline.nodes));
  if (outline.closed) path.closed = true;
}

/** The item the scene library makes of the read text, built in the same order (a compound path first, then its outlines). */
export function pathItemOf(read: ReadPathData): paper.PathItem {
  if (!read.compound) {
    const path = new paper.Path();
    fill(path, read.outlines[0]!);
    return path;
  }
  const compound = new paper.CompoundPath("");
  for (const outline of read.outlines) {
    const path = new paper.Path(itemStatics.NO_INSERT);
    compound.addChild(path);
    fill(path, outline);
  }
  return compound;
}

interface PathItemStatics {
  create(arg: unknown): paper.PathItem;
}

/**
 * Runs `work` (a scene import) with path text read here; anything not read
 * here goes to the library's own reader, as does every call outside `work`.
 */
export function withPathDataReader<T>(work: () => T): T {
  const statics = paper.PathItem as unknown as PathItemStatics;
  const own = Object.prototype.hasOwnProperty.call(statics, "create");
  const library = statics.create;
  statics.create = function create(this: unknown, arg: unknown): paper.PathItem {
    if (typeof arg === "string") {
      const read = readPathData(arg);
      if (read) return pathItemOf(read);
    }
    return library.call(this, arg);
  };
  try {
    return work();
  } finally {
    if (own) statics.create = library;
    else delete (statics as Partial<PathItemStatics>).create;
  }
}
