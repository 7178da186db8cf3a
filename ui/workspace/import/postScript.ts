import { latin1 } from "./bytesText";
import { bitmapNote, controlBounds, MarkupWriter, type ImportedDrawing, type PaintedShape } from "./drawing";
import { importError } from "./importError";
import { apply, identity, multiply, PathBuilder, type Matrix } from "./pathBuilder";
import { psTokens } from "./psTokens";
import { translate } from "../../foundation/translate";

const pointsPerInch = 72;

const moveOps = new Set(["mo", "m", "moveto"]);
const lineOps = new Set(["li", "l", "lineto", "L"]);
const curveOps = new Set(["cv", "c", "C", "curveto"]);
const closeOps = new Set(["cp", "h", "H", "closepath"]);
const paintOps = new Set(["f", "F", "fill", "eofill", "f*", "ef", "S", "s", "stroke", "sh", "b", "B", "b*", "B*"]);
const closeFirstOps = new Set(["b", "B", "b*", "B*"]);
const evenOddOps = new Set(["eofill", "f*", "B*", "b*", "ef"]);
const clipOps = new Set(["clip", "eoclip", "clp", "eoclp", "W", "W*", "Wb"]);
const newPathOps = new Set(["n", "N", "newpath", "np"]);
const saveOps = new Set(["gsave", "gs", "pgsv"]);
const restoreOps = new Set(["grestore", "gr", "pgrs"]);
/** Operators read by their own branch below, beyond the sets above. */
const readOps = new Set([
  "rmoveto", "rlineto", "rcurveto", "v", "V", "y", "Y", "concat", "ct", "setmatrix", "initmatrix", "translate", "scale",
  "rotate", "currentfile", "filter", "image", "imagemask", "colorimage", "rectfill", "rectstroke", "rectclip",
]);
const textOps = new Set([
  "show", "xshow", "yshow", "xyshow", "ashow", "awidthshow", "widthshow", "cshow", "kshow",
  "Tj", "TJ", "Tx", "TX", "Tp", "TP",
]);
const silentOps = new Set([
  "sop", "cmyk", "rgb", "gray", "add_res", "setrgbcolor", "setcmykcolor", "setgray", "setcolorspace", "setcolor",
  "scn", "SCN", "cs", "CS", "g", "G", "k", "K", "x", "X", "Xa", "XA", "Xy", "setlinewidth", "setlinecap",
  "setlinejoin", "setmiterlimit", "setdash", "w", "J", "j", "M", "d", "i", "ri", "showpage", "begin", "end", "def",
  "bind", "load", "userdict", "currentdict", "known", "where", "dict", "array", "cleartomark", "mark",
  "setpagedevice", "pop", "dup", "exch", "copy", "index", "roll", "count", "get", "put", "if", "ifelse", "not",
  "and", "or", "eq", "ne", "true", "false", "null", "save", "restore", "currentpoint", "flattenpath", "pathbbox",
  "initclip", "A", "Ap", "Lb", "Lc", "LB", "Pb", "Pn", "Pc", "BB", "Bb", "u", "U", "q", "Q",
]);

/** Operator names in the order first seen, each once. */
export class UnknownOperators {
  private readonly seen = new Set<string>();
  readonly names: string[] = [];

  add(name: string): void {
    if (this.seen.has(name)) return;
    this.seen.add(name);
    this.names.push(name);
  }

  get count(): number {
    return this.names.length;
  }

  /** The first `n`, comma-separated, with ", …" when there are more. */
  list(n: number, ellipsis: boolean): string {
    const shown = this.names.slice(0, n).join(", ");
    return ellipsis && this.names.length > n ? `${shown}, …` : shown;
  }
}

export const liveTextDroppedNote =
  "{n} piece(s) of live text were dropped — a cutter needs outlines, so convert text to curves before exporting.";
export const unknownOperatorsNote =
  "Operators this reader does not know were skipped ({names}). Check the drawing against the original before cutting.";
const clipNote =
  "{n} clipping path(s) were ignored, and each of them hid part of the page — anything the original kept out of sight comes in visible.";

interface Box {
  llx: number;
  lly: number;
  urx: number;
  ury: number;
}

/** The PostScript part of the file: the DOS EPS binary header selects it when it is present. */
function postScriptSection(bytes: Uint8Array): string {
  if (bytes.length > 30 && bytes[0] === 0xc5 && bytes[1] === 0xd0 && bytes[2] === 0xd3 && bytes[3] === 0xc6) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const offset = view.getUint32(4, true);
    const length = view.getUint32(8, true);
    if (offset > 0 && length > 0 && offset + length <= bytes.length) return latin1(bytes, offset, offset + length);
  }
  return latin1(bytes);
}

const num = String.raw`([-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?)`;
const boxPattern = (label: string): RegExp =>
  new RegExp(`%%${label}:[ \\t]*${num}[ \\t]+${num}[ \\t]+${num}[ \\t]+${num}`);

function readBox(text: string): Box | null {
  const m = boxPattern("HiResBoundingBox").exec(text) ?? boxPattern("BoundingBox").exec(text);
  if (m === null) return null;
  const [x1, y1, x2, y2] = [m[1], m[2], m[3], m[4]].map(Number) as [number, number, number, number];
  if (![x1, y1, x2, y2].every(Number.isFinite)) return null;
  return { llx: Math.min(x1, x2), lly: Math.min(y1, y2), urx: Math.max(x1, x2), ury: Math.max(y1, y2) };
}

function pageRange(text: string): [number, number] {
  let start = 0;
  for (const marker of ["%%EndPageSetup", "%%EndSetup", "%%EndProlog"]) {
    const at = text.indexOf(marker);
    if (at >= 0) {
      start = at;
      break;
    }
  }
  let end = text.length;
  for (const marker of ["%%PageTrailer", "%%Trailer"]) {
    const at = text.indexOf(marker, start);
    if (at >= 0 && at < end) end = at;
  }
  return [start, end];
}

type Operand = number | Matrix;

/** What the reader makes of a procedure the file defines itself. */
type Defined = { readonly kind: "alias"; readonly op: string } | { readonly kind: "concat" } | { readonly kind: "rect" } | { readonly kind: "image" };

const blanks = (body: string): string => body.trim().split(/\s+/).join(" ");
/** Procedures of several words read by what they do, as a drawing library's prolog writes them. */
const knownBodies = new Map<string, Defined>([
  ["6 array astore concat", { kind: "concat" }],
  [blanks("exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto 0 exch rlineto 0 rlineto closepath"), { kind: "rect" }],
]);
const imageOps = new Set(["image", "imagemask", "colorimage"]);
/** Operators that may stand between a filter on the file and what reads its data, reading none of it. */
const dataPassingOps = new Set(["filter", "def", "true", "false", "null"]);

/**
 * The procedures the file defines before its page ("/q { gsave } bind def"):
 * a procedure of one operator this reader knows reads as that operator, a few
 * longer ones by what they do, and one that starts by drawing an image reads
 * the image's data from the file as the image operator does.
 */
function definedProcedures(prolog: string, knows: (op: string) => boolean): Map<string, Defined> {
  const defined = new Map<string, Defined>();
  for (const m of prolog.matchAll(/\/([^\s/{}()<>[\]%]+)\s*\{([^{}()%]*)\}\s*(?:bind\s+)?def\b/g)) {
    const name = m[1] as string;
    const body = blanks(m[2] as string);
    const words = body.split(" ");
    const known = knownBodies.get(body);
    if (known !== undefined) defined.set(name, known);
    else if (words.length === 1 && body !== name && knows(body)) defined.set(name, defined.get(body) ?? { kind: "alias", op: body });
    else if (imageOps.has(words[0] as string)) defined.set(name, { kind: "image" });
  }
  return defined;
}

/** Where inline data read through `filter` from `currentfile` ends: after its end-of-data mark, or -1 when it cannot be told. */
function inlineDataEnd(text: string, from: number, end: number, filter: string | null): number {
  const mark = filter === "ASCII85Decode" || filter === "A85" ? "~>" : filter === "ASCIIHexDecode" || filter === "AHx" ? ">" : null;
  if (mark === null) return -1;
  const at = text.indexOf(mark, from);
  return at < 0 || at >= end ? end : at + mark.length;
}

/** Reads the page of an EPS, PS or AI file into its painted shapes. */
export function readPostScript(bytes: Uint8Array): ImportedDrawing {
  const text = postScriptSection(bytes);
  if (!text.slice(0, 4096).includes("%!PS")) {
    throw importError("This is not a PostScript or EPS file.", "It carries no %!PS header in its first few kilobytes.");
  }
  const box = readBox(text);
  if (box === null) {
    throw importError(
      "This EPS declares no bounding box, so its real size cannot be read.",
      "Every conforming EPS carries a %%BoundingBox comment; this one does not.",
    );
  }
  const width = Math.max(box.urx - box.llx, 0.000001);
  const height = Math.max(box.ury - box.lly, 0.000001);
  const [start, end] = pageRange(text);
  const knows = (op: string): boolean =>
    moveOps.has(op) || lineOps.has(op) || curveOps.has(op) || closeOps.has(op) || paintOps.has(op) || clipOps.has(op) ||
    newPathOps.has(op) || saveOps.has(op) || restoreOps.has(op) || textOps.has(op) || silentOps.has(op) || readOps.has(op);
  const defined = definedProcedures(text.slice(0, start), knows);

  const stack: Operand[] = [];
  let array: number[] | null = null;
  const popNumber = (): number => {
    const v = stack.pop();
    return typeof v === "number" ? v : 0;
  };
  const popNumbers = (n: number): number[] => {
    const out = new Array<number>(n).fill(0);
    for (let k = n - 1; k >= 0; k--) out[k] = popNumber();
    return out;
  };
  const popMatrix = (): Matrix | null => {
    const v = stack[stack.length - 1];
    if (v === undefined || typeof v === "number") return null;
    stack.pop();
    return v;
  };

  let ctm: Matrix = identity;
  const saved: Matrix[] = [];
  const path = new PathBuilder();
  const shapes: PaintedShape[] = [];
  const unknown = new UnknownOperators();
  let liveText = 0;
  let clips = 0;

  const toDevice = (x: number, y: number): [number, number] => apply(ctm, x, y);
  const relative = (dx: number, dy: number): [number, number] => {
    const [cx, cy] = path.currentPoint ?? toDevice(0, 0);
    return [cx + ctm[0] * dx + ctm[2] * dy, cy + ctm[1] * dx + ctm[3] * dy];
  };
  const spansBox = (): boolean => {
    const b = controlBounds(path.take());
    if (b.minX > b.maxX) return true;
    const sx = 0.01 * width;
    const sy = 0.01 * height;
    return b.minX <= box.llx + sx && b.minY <= box.lly + sy && b.maxX >= box.urx - sx && b.maxY >= box.ury - sy;
  };

  const addRect = (x: number, y: number, w: number, h: number, into: PathBuilder): void => {
    into.moveTo(...toDevice(x, y));
    into.lineTo(...toDevice(x + w, y));
    into.lineTo(...toDevice(x + w, y + h));
    into.lineTo(...toDevice(x, y + h));
    into.close();
  };
  // After `currentfile`, the first filter named wraps the file: it says where the data the file holds ends.
  let fileFilter: string | null | undefined;
  // The file has been wrapped in a filter, and the wrapped file is not bound to a name for later.
  let fileFiltered = false;
  let images = 0;
  const position = { at: start };
  // Names bound to the file as it reads ("/data currentfile /ASCII85Decode filter def"): using one reads no operator.
  const fileNames = new Set<string>();
  let lastName: string | null = null;
  /** The data the wrapped file holds follows here: steps over it to its end mark. */
  const skipFileData = (): void => {
    if (fileFilter === undefined) return;
    const after = inlineDataEnd(text, position.at, end, fileFilter);
    if (after >= 0) position.at = after;
    fileFilter = undefined;
    fileFiltered = false;
  };
  // A reusable stream just read, and the name it may be bound to next ("/CairoData exch def").
  let streamRead = false;
  let streamName: string | null = null;

  for (const token of psTokens(text, start, end, position)) {
    if (token.kind === "name" && fileFilter === null) fileFilter = token.name;
    const named = lastName;
    lastName = token.kind === "name" ? token.name : null;
    if (fileFiltered && token.kind === "operator" && !dataPassingOps.has(token.name) && !fileNames.has(token.name)) {
      // Whatever reads the wrapped file (an image, a shading, a procedure of the file's own) reads
      // its data from just after itself; none of that data is drawing.
      skipFileData();
    }
    if (token.kind === "number") {
      if (array !== null) array.push(token.value);
      else stack.push(token.value);
      continue;
    }
    if (token.kind === "open") {
      array = [];
      continue;
    }
    if (token.kind === "close") {
      if (array !== null && array.length === 6) stack.push(array as unknown as Matrix);
      array = null;
      continue;
    }
    // Names and strings are operands no operator here reads.
    if (token.kind === "name" || token.kind === "string") {
      if (streamRead && token.kind === "name") streamName ??= token.name;
      continue;
    }
    if (streamRead && token.name !== "exch") {
      // Using the name later reads the stream as data, not an operator.
      if (token.name === "def" && streamName !== null) fileNames.add(streamName);
      streamRead = false;
      streamName = null;
    }
    const own = defined.get(token.name);
    const op = own?.kind === "alias" ? own.op : token.name;
    if (own?.kind === "concat") {
      const m = popNumbers(6) as [number, number, number, number, number, number];
      ctm = multiply(m, ctm);
    } else if (own?.kind === "rect") {
      const [x, y, w, h] = popNumbers(4) as [number, number, number, number];
      addRect(x, y, w, h, path);
    } else if (own?.kind === "image" || imageOps.has(op)) {
      images++;
      skipFileData();
    } else if (op === "currentfile") {
      fileFilter = null;
      fileFiltered = false;
      if (named !== null) fileNames.add(named);
    } else if (op === "filter" && fileFilter !== undefined) {
      // A reusable stream reads all of its data as it is made.
      if (named === "ReusableStreamDecode") {
        skipFileData();
        streamRead = true;
      } else fileFiltered = fileFilter !== null;
    } else if (op === "def" && fileFiltered) {
      // Bound to a name: the data follows whatever later reads it as an image.
      fileFiltered = false;
    } else if (fileNames.has(op)) {
      // The file itself, as a data source.
    } else if (op === "rectfill" || op === "rectstroke") {
      const [x, y, w, h] = popNumbers(4) as [number, number, number, number];
      const rect = new PathBuilder();
      if (w !== 0 || h !== 0) addRect(x, y, w, h, rect);
      const subpaths = rect.take();
      if (subpaths.length > 0) shapes.push({ subpaths, evenOdd: false });
    } else if (op === "rectclip") {
      const [x, y, w, h] = popNumbers(4) as [number, number, number, number];
      path.clear();
      addRect(x, y, w, h, path);
      if (!spansBox()) clips++;
      path.clear();
    } else if (moveOps.has(op)) {
      const [x, y] = popNumbers(2) as [number, number];
      path.moveTo(...toDevice(x, y));
    } else if (op === "rmoveto") {
      const [dx, dy] = popNumbers(2) as [number, number];
      path.moveTo(...relative(dx, dy));
    } else if (lineOps.has(op)) {
      const [x, y] = popNumbers(2) as [number, number];
      path.lineTo(...toDevice(x, y));
    } else if (op === "rlineto") {
      const [dx, dy] = popNumbers(2) as [number, number];
      path.lineTo(...relative(dx, dy));
    } else if (curveOps.has(op)) {
      const [x1, y1, x2, y2, x3, y3] = popNumbers(6) as [number, number, number, number, number, number];
      path.curveTo(...toDevice(x1, y1), ...toDevice(x2, y2), ...toDevice(x3, y3));
    } else if (op === "rcurveto") {
      const [x1, y1, x2, y2, x3, y3] = popNumbers(6) as [number, number, number, number, number, number];
      path.curveTo(...relative(x1, y1), ...relative(x2, y2), ...relative(x3, y3));
    } else if (op === "v" || op === "V") {
      const [x2, y2, x3, y3] = popNumbers(4) as [number, number, number, number];
      const [cx, cy] = path.currentPoint ?? toDevice(x2, y2);
      path.curveTo(cx, cy, ...toDevice(x2, y2), ...toDevice(x3, y3));
    } else if (op === "y" || op === "Y") {
      const [x1, y1, x3, y3] = popNumbers(4) as [number, number, number, number];
      const end3 = toDevice(x3, y3);
      path.curveTo(...toDevice(x1, y1), ...end3, ...end3);
    } else if (closeOps.has(op)) {
      path.close();
    } else if (paintOps.has(op)) {
      if (closeFirstOps.has(op)) path.close();
      const subpaths = path.take();
      if (subpaths.length > 0) shapes.push({ subpaths, evenOdd: evenOddOps.has(op) });
    } else if (clipOps.has(op)) {
      if (!spansBox()) clips++;
    } else if (newPathOps.has(op)) {
      path.clear();
    } else if (saveOps.has(op)) {
      saved.push(ctm);
    } else if (restoreOps.has(op)) {
      ctm = saved.pop() ?? identity;
    } else if (op === "concat" || op === "ct") {
      const m = popMatrix();
      if (m !== null) ctm = multiply(m, ctm);
    } else if (op === "setmatrix") {
      const m = popMatrix();
      if (m !== null) ctm = m;
    } else if (op === "initmatrix") {
      ctm = identity;
    } else if (op === "translate") {
      const [tx, ty] = popNumbers(2) as [number, number];
      ctm = multiply([1, 0, 0, 1, tx, ty], ctm);
    } else if (op === "scale") {
      const [sx, sy] = popNumbers(2) as [number, number];
      ctm = multiply([sx, 0, 0, sy, 0, 0], ctm);
    } else if (op === "rotate") {
      const r = (popNumber() * Math.PI) / 180;
      const cos = Math.cos(r);
      const sin = Math.sin(r);
      ctm = multiply([cos, sin, -sin, cos, 0, 0], ctm);
    } else if (textOps.has(op)) {
      liveText++;
    } else if (!silentOps.has(op) && !readOps.has(op)) {
      unknown.add(op);
    }
  }

  if (shapes.length === 0) {
    if (unknown.count > 0) {
      throw importError("No artwork was found in this EPS.", "The page used operators this reader does not know: {names}.", {
        names: unknown.list(12, false),
      });
    }
    throw importError(
      "No artwork was found in this EPS.",
      "The page paints nothing — it may hold only a placed image or live text.",
    );
  }

  const notes: string[] = [];
  if (liveText > 0) notes.push(translate(liveTextDroppedNote, { n: liveText }));
  if (clips > 0) notes.push(translate(clipNote, { n: clips }));
  if (images > 0) notes.push(translate(bitmapNote));
  if (unknown.count > 0) notes.push(translate(unknownOperatorsNote, { names: unknown.list(8, true) }));

  const map = (x: number, y: number): readonly [number, number] => [x - box.llx, box.ury - y];
  const markup = new MarkupWriter(width / pointsPerInch, height / pointsPerInch, width, height, "1");
  for (const s of shapes) markup.addSubpaths(s.subpaths, map, 4, s.evenOdd);
  const contours = shapes.reduce((n, s) => n + s.subpaths.length, 0);
  return {
    markup: markup.finish(),
    format: "EPS",
    contours,
    notes,
  };
}
