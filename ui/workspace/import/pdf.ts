// The PDF reader: the first page's vector paths, at 72 units per inch.

import { latin1, indexOfAscii } from "./bytesText";
import { bitmapNote, controlBounds, MarkupWriter, type ImportedDrawing, type PointMap, type Subpath } from "./drawing";
import { importError } from "./importError";
import { apply, identity, multiply, PathBuilder, type Matrix } from "./pathBuilder";
import { decodeStream, DecodeBudget } from "./pdfFilters";
import {
  isDict,
  lastTrailer,
  maxReferenceDepth,
  nameOf,
  objectStreamMembers,
  PdfRef,
  scanObjects,
  type PdfDict,
  type PdfObject,
  type PdfStream,
  type PdfValue,
} from "./pdfObjects";
import { liveTextDroppedNote, unknownOperatorsNote, UnknownOperators } from "./postScript";
import { psTokens } from "./psTokens";
import { translate } from "../../foundation/translate";

export interface PdfLimits {
  /** Bytes all streams of one import may decode together. */
  readonly maxDecodedBytes: number;
  /** Content operators one import may run, forms included. */
  readonly maxOperators: number;
}

export const defaultPdfLimits: PdfLimits = { maxDecodedBytes: 134_217_728, maxOperators: 5_000_000 };

const maxPageTreeDepth = 64;
const maxFormDepth = 12;

const unpackingNote =
  "Part of this PDF could not be unpacked, so some of the drawing may be missing. Check it against the original before cutting.";

const silentOps = new Set([
  "w", "J", "j", "M", "d", "ri", "i", "gs", "CS", "cs", "SC", "SCN", "sc", "scn", "G", "g", "RG", "rg", "K", "k",
  "BT", "ET", "Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts", "Td", "TD", "Tm", "T*", "d0", "d1", "sh", "BMC", "BDC",
  "EMC", "MP", "DP", "BX", "EX",
]);
const paintOps = new Set(["S", "s", "f", "F", "f*", "B", "B*", "b", "b*"]);
const textOps = new Set(["Tj", "TJ", "'", '"']);

interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** The object layer of one file: objects, references and streams. */
class PdfFile {
  readonly objects: Map<number, PdfObject>;
  readonly budget: DecodeBudget;
  damaged = false;
  readonly unsupported: string[] = [];
  private readonly decodedStreams = new Map<PdfStream, Uint8Array>();

  constructor(
    readonly bytes: Uint8Array,
    readonly text: string,
    limits: PdfLimits,
  ) {
    this.budget = new DecodeBudget(limits.maxDecodedBytes);
    const scanned = scanObjects(text);
    this.objects = scanned.objects;
    this.readObjectStreams();
  }

  /** Follows references, at most 32 deep; anything unresolved is null. */
  resolve(value: PdfValue | undefined): PdfValue {
    let v: PdfValue | undefined = value;
    for (let depth = 0; v instanceof PdfRef; depth++) {
      if (depth >= maxReferenceDepth) return null;
      v = this.objects.get(v.num)?.value;
    }
    return v ?? null;
  }

  dict(value: PdfValue | undefined): PdfDict | null {
    const v = this.resolve(value);
    return isDict(v) ? v : null;
  }

  number(value: PdfValue | undefined): number | null {
    const v = this.resolve(value);
    return typeof v === "number" && Number.isFinite(v) ? v : null;
  }

  /** The stream a value refers to, if any. */
  stream(value: PdfValue | undefined): PdfStream | null {
    let v: PdfValue | undefined = value;
    for (let depth = 0; v instanceof PdfRef; depth++) {
      if (depth >= maxReferenceDepth) return null;
      const object = this.objects.get(v.num);
      if (object === undefined) return null;
      if (object.stream !== null) return object.stream;
      v = object.value;
    }
    return null;
  }

  /** A stream's decoded data (once per stream); damage and unknown filters are recorded. */
  decode(stream: PdfStream): Uint8Array {
    const cached = this.decodedStreams.get(stream);
    if (cached !== undefined) return cached;
    const resolved: PdfDict = new Map(stream.dict);
    for (const key of ["Filter", "DecodeParms", "F", "DP"]) {
      if (resolved.has(key)) resolved.set(key, this.resolveDeep(resolved.get(key)));
    }
    const result = decodeStream(this.bytes.subarray(stream.start, stream.end), resolved, this.budget);
    if (result.damaged) this.damaged = true;
    if (result.unsupported !== null && !this.unsupported.includes(result.unsupported)) {
      this.unsupported.push(result.unsupported);
    }
    this.decodedStreams.set(stream, result.data);
    return result.data;
  }

  /** Resolves a filter or parameter value and the elements of its array. */
  private resolveDeep(value: PdfValue | undefined): PdfValue {
    const v = this.resolve(value);
    return Array.isArray(v) ? v.map((item) => this.resolve(item)) : v;
  }

  private readObjectStreams(): void {
    const streams = [...this.objects.values()]
      .filter((o) => o.stream !== null && nameOf(o.stream.dict.get("Type")) === "ObjStm")
      .sort((a, b) => a.position - b.position);
    for (const holder of streams) {
      const stream = holder.stream as PdfStream;
      const count = this.number(stream.dict.get("N"));
      const first = this.number(stream.dict.get("First"));
      if (count === null || first === null || count < 0 || first < 0) continue;
      const data = latin1(this.decode(stream));
      for (const member of objectStreamMembers(data, count, first, holder.position)) {
        const existing = this.objects.get(member.num);
        if (existing !== undefined && existing.position > holder.position) continue;
        if (member.num === holder.num) continue;
        this.objects.set(member.num, member);
      }
    }
  }

  /** The trailers, the latest first: the last "trailer" dictionary and every XRef stream. */
  trailers(): PdfDict[] {
    const found: { dict: PdfDict; position: number }[] = [];
    const keyword = lastTrailer(this.text);
    if (keyword !== null) found.push(keyword);
    for (const o of this.objects.values()) {
      if (o.stream !== null && nameOf(o.stream.dict.get("Type")) === "XRef") found.push({ dict: o.stream.dict, position: o.position });
    }
    return found.sort((a, b) => b.position - a.position).map((t) => t.dict);
  }
}

function readBox(file: PdfFile, value: PdfValue | undefined): Box | null {
  const v = file.resolve(value);
  if (!Array.isArray(v) || v.length !== 4) return null;
  const n = v.map((item) => file.number(item));
  if (n.some((x) => x === null)) return null;
  const [a, b, c, d] = n as [number, number, number, number];
  const box = { x0: Math.min(a, c), y0: Math.min(b, d), x1: Math.max(a, c), y1: Math.max(b, d) };
  return box.x1 > box.x0 && box.y1 > box.y0 ? box : null;
}

interface Page {
  readonly dict: PdfDict;
  readonly mediaBox: PdfValue | undefined;
  readonly cropBox: PdfValue | undefined;
  readonly rotate: PdfValue | undefined;
  readonly resources: PdfValue | undefined;
}

const inherited = ["MediaBox", "CropBox", "Rotate", "Resources"] as const;

/** The pages in tree order: each node once, at most 64 levels. */
function pageTree(file: PdfFile, root: PdfDict | null): Page[] {
  const pages: Page[] = [];
  if (root === null) return pages;
  const seen = new Set<PdfDict>();
  const walk = (node: PdfDict, depth: number, inherit: Record<string, PdfValue | undefined>): void => {
    if (seen.has(node) || depth > maxPageTreeDepth) return;
    seen.add(node);
    const here = { ...inherit };
    for (const key of inherited) if (node.has(key)) here[key] = node.get(key);
    const kids = file.resolve(node.get("Kids"));
    const type = nameOf(file.resolve(node.get("Type")));
    if (type !== "Page" && Array.isArray(kids)) {
      for (const kid of kids) {
        const child = file.dict(kid);
        if (child !== null) walk(child, depth + 1, here);
      }
      return;
    }
    if (type === "Page" || type === null) {
      pages.push({ dict: node, mediaBox: here.MediaBox, cropBox: here.CropBox, rotate: here.Rotate, resources: here.Resources });
    }
  };
  walk(root, 0, {});
  return pages;
}

/** The first trailer's /Root that is a dictionary, else the first object of /Type /Catalog. */
function findCatalog(file: PdfFile, trailers: PdfDict[]): PdfDict | null {
  for (const trailer of trailers) {
    const catalog = file.dict(trailer.get("Root"));
    if (catalog !== null) return catalog;
  }
  const byPosition = [...file.objects.values()].sort((a, b) => a.position - b.position);
  const found = byPosition.find((o) => isDict(o.value) && nameOf(o.value.get("Type")) === "Catalog");
  return found !== undefined && isDict(found.value) ? found.value : null;
}

function findPages(file: PdfFile, catalog: PdfDict | null): Page[] {
  const pages = catalog === null ? [] : pageTree(file, file.dict(catalog.get("Pages")));
  if (pages.length > 0) return pages;
  return [...file.objects.values()]
    .sort((a, b) => a.position - b.position)
    .filter((o) => isDict(o.value) && nameOf(o.value.get("Type")) === "Page")
    .map((o) => {
      const dict = o.value as PdfDict;
      return {
        dict,
        mediaBox: dict.get("MediaBox"),
        cropBox: dict.get("CropBox"),
        rotate: dict.get("Rotate"),
        resources: dict.get("Resources"),
      };
    });
}

/** Levels of visibility expressions (/VE) one membership dictionary may nest. */
const maxExpressionDepth = 16;

/**
 * The file's optional content (its layers) as its default configuration shows
 * it: the groups listed off (all but those listed on, when its base state is
 * off), and membership dictionaries by their visibility expression or policy.
 */
class OptionalContent {
  private readonly off = new Set<PdfDict>();

  constructor(
    private readonly file: PdfFile,
    catalog: PdfDict | null,
  ) {
    const properties = file.dict(catalog?.get("OCProperties"));
    const config = file.dict(properties?.get("D"));
    if (properties === null || config === null) return;
    if (nameOf(file.resolve(config.get("BaseState"))) === "OFF") {
      for (const group of this.groups(properties.get("OCGs"))) this.off.add(group);
      for (const group of this.groups(config.get("ON"))) this.off.delete(group);
    }
    for (const group of this.groups(config.get("OFF"))) this.off.add(group);
  }

  /** Whether content marked with this group or membership dictionary (an /OC value) is hidden. */
  hides(value: PdfValue | undefined): boolean {
    const dict = this.file.dict(value);
    if (dict === null) return false;
    if (nameOf(this.file.resolve(dict.get("Type"))) !== "OCMD") return this.off.has(dict);
    const expression = this.file.resolve(dict.get("VE"));
    if (Array.isArray(expression)) {
      const shown = this.expressionShows(expression, 0);
      if (shown !== null) return !shown;
    }
    const groups = this.groups(dict.get("OCGs"));
    if (groups.length === 0) return false;
    const on = groups.map((group) => !this.off.has(group));
    switch (nameOf(this.file.resolve(dict.get("P")))) {
      case "AllOn":
        return !on.every(Boolean);
      case "AnyOff":
        return !on.some((shown) => !shown);
      case "AllOff":
        return !on.every((shown) => !shown);
      default:
        return !on.some(Boolean);
    }
  }

  /** A visibility expression's answer: [/And …], [/Or …], [/Not …] of groups and expressions; null when it cannot be read. */
  private expressionShows(expression: readonly PdfValue[], depth: number): boolean | null {
    if (depth > maxExpressionDepth) return null;
    const operands: boolean[] = [];
    for (const item of expression.slice(1)) {
      const value = this.file.resolve(item);
      const shown = Array.isArray(value) ? this.expressionShows(value, depth + 1) : isDict(value) ? !this.off.has(value) : null;
      if (shown === null) return null;
      operands.push(shown);
    }
    switch (nameOf(this.file.resolve(expression[0]))) {
      case "And":
        return operands.every(Boolean);
      case "Or":
        return operands.some(Boolean);
      case "Not":
        return operands.length === 1 ? !operands[0] : null;
      default:
        return null;
    }
  }

  /** One group or an array of them. */
  private groups(value: PdfValue | undefined): PdfDict[] {
    const v = this.file.resolve(value);
    const items = Array.isArray(v) ? v : [value];
    return items.map((item) => this.file.dict(item)).filter((group): group is PdfDict => group !== null);
  }
}

class OperatorBudgetSpent extends Error {}

const noOperands: readonly (number | string)[] = [];

interface Instruction {
  readonly op: string;
  readonly operands: readonly (number | string)[];
}

/** How many of its last operands each operator that reads numbers reads. */
const operandsRead: ReadonlyMap<string, number> = new Map([
  ["m", 2], ["l", 2], ["c", 6], ["v", 4], ["y", 4], ["re", 4], ["cm", 6],
]);
/** How many of its last operands each operator that reads names reads: `Do` the object drawn, `BDC` the tag and its properties. */
const namesRead: ReadonlyMap<string, number> = new Map([["Do", 1], ["BDC", 2]]);

function growInt32(a: Int32Array<ArrayBuffer>, need: number): Int32Array<ArrayBuffer> {
  if (need <= a.length) return a;
  const grown = new Int32Array(Math.max(need, a.length * 2));
  grown.set(a);
  return grown;
}

/**
 * A form's operators, held as compactly as the drawing allows: each operator
 * keeps only the operands it reads, numbers in one typed array, so a form of
 * millions of operators costs a few bytes for each.
 */
class FormProgram {
  private readonly ops: string[] = [];
  private readonly opNames = new Map<string, string>();
  /** Where each operator's operands begin in `numbers`; one more entry ends the last. */
  private starts = new Int32Array(256);
  private numbers = new Float64Array(256);
  private readonly names: string[] = [];
  private used = 0;

  push({ op, operands }: Instruction): void {
    let name = this.opNames.get(op);
    if (name === undefined) this.opNames.set(op, (name = op));
    const k = this.ops.length;
    this.ops.push(name);
    this.starts = growInt32(this.starts, k + 2);
    const names = namesRead.get(op);
    const count = names ?? operandsRead.get(op) ?? 0;
    if (this.used + count > this.numbers.length) {
      const grown = new Float64Array(Math.max(this.used + count, this.numbers.length * 2));
      grown.set(this.numbers);
      this.numbers = grown;
    }
    if (names !== undefined) {
      // Each name, or -1 for an operand that is not a name.
      for (let j = names; j >= 1; j--) {
        const name = operands[operands.length - j];
        this.numbers[this.used++] = typeof name === "string" ? this.names.push(name) - 1 : -1;
      }
    } else {
      // A missing operand or a name where a number belongs reads as 0.
      for (let j = count; j >= 1; j--) {
        const v = operands[operands.length - j];
        this.numbers[this.used++] = typeof v === "number" ? v : 0;
      }
    }
    this.starts[k + 1] = this.used;
  }

  *[Symbol.iterator](): Iterator<Instruction> {
    for (let k = 0; k < this.ops.length; k++) {
      const op = this.ops[k] as string;
      const from = this.starts[k] as number;
      const to = this.starts[k + 1] as number;
      if (from === to) {
        yield { op, operands: noOperands };
      } else if (namesRead.has(op)) {
        // A missing name reads as a number, which no name-reading operator takes.
        const operands = Array.from(this.numbers.subarray(from, to), (at) => (at < 0 ? 0 : (this.names[at] as string)));
        yield { op, operands };
      } else {
        yield { op, operands: Array.from(this.numbers.subarray(from, to)) };
      }
    }
  }
}

/** Runs the page's content and its forms, writing each painted shape into the markup as it is painted. */
class ContentRunner {
  contours = 0;
  readonly unknown = new UnknownOperators();
  liveText = 0;
  images = 0;
  clipped = 0;
  /** Shapes painted on layers the file hides by default, left out. */
  hiddenShapes = 0;
  budgetSpent = false;
  /** Open marked content, each whether it hides what it marks; and how many of those and of the forms being run hide. */
  private readonly marked: boolean[] = [];
  private hiding = 0;
  private operators = 0;
  private ctm: Matrix = identity;
  private clip: Box | null = null;
  private readonly saved: { ctm: Matrix; clip: Box | null }[] = [];
  private readonly path = new PathBuilder();
  private pendingClip = false;
  private readonly activeForms = new Set<PdfStream>();
  private readonly forms = new Map<PdfStream, FormProgram>();

  constructor(
    private readonly file: PdfFile,
    private readonly maxOperators: number,
    private readonly markup: MarkupWriter,
    private readonly map: PointMap,
    private readonly optional: OptionalContent,
  ) {}

  /**
   * The page's content is run as it is read: only a form, which may be drawn
   * many times, is kept read. The content is read here, so none of it is held
   * once it has run.
   */
  runPage(contents: readonly PdfStream[], resources: PdfDict | null): void {
    const content = contents.map((s) => latin1(this.file.decode(s))).join("\n");
    try {
      this.run(this.instructions(content), resources, 0);
    } catch (error) {
      if (!(error instanceof OperatorBudgetSpent)) throw error;
      this.budgetSpent = true;
    }
  }

  private run(program: Iterable<Instruction>, resources: PdfDict | null, depth: number): void {
    for (const { op, operands } of program) {
      if (++this.operators > this.maxOperators) throw new OperatorBudgetSpent();
      this.operator(op, operands, resources, depth);
    }
  }

  /**
   * The content's operators, each with the last six operands before it (no
   * operator reads more). Reading stops one operator past what is left of the
   * budget: running them then stops at the same operator as running all of
   * the content would, and no more of the content is read than the budget
   * lets run.
   */
  private *instructions(content: string): Generator<Instruction> {
    const text = this.cutInlineImages(content);
    const limit = Math.max(0, this.maxOperators - this.operators) + 1;
    let count = 0;
    let operands: (number | string)[] = [];
    for (const token of psTokens(text)) {
      if (token.kind === "number" || token.kind === "name") {
        operands.push(token.kind === "number" ? token.value : token.name);
        if (operands.length > 12) operands = operands.slice(-6);
        continue;
      }
      if (token.kind !== "operator") continue;
      yield { op: token.name, operands: operands.length === 0 ? noOperands : operands.slice(-6) };
      if (++count >= limit) return;
      operands = [];
    }
  }

  /** A form's operators, read once however often it is drawn. */
  compile(content: string): FormProgram {
    const program = new FormProgram();
    for (const instruction of this.instructions(content)) program.push(instruction);
    return program;
  }

  /** Takes inline images (BI … ID … EI) out of the content, counting each. */
  private cutInlineImages(content: string): string {
    if (!/(?:^|[\s\]>)])BI[\s]/.test(content)) return content;
    const parts: string[] = [];
    let at = 0;
    const begin = /(?:^|[\s\]>)])BI[\s]/g;
    for (;;) {
      begin.lastIndex = at;
      const m = begin.exec(content);
      if (m === null) break;
      const biAt = m.index + m[0].indexOf("BI");
      const id = /[\s]ID[\s]/g;
      id.lastIndex = biAt + 2;
      const idMatch = id.exec(content);
      const dataStart = idMatch === null ? content.length : idMatch.index + idMatch[0].length;
      const ei = /[\s]EI(?=[\s]|$)/g;
      ei.lastIndex = dataStart;
      const eiMatch = ei.exec(content);
      const end = eiMatch === null ? content.length : eiMatch.index + eiMatch[0].length;
      parts.push(content.slice(at, biAt), " ");
      this.images++;
      at = end;
    }
    parts.push(content.slice(at));
    return parts.join("");
  }

  private point(x: number, y: number): [number, number] {
    return apply(this.ctm, x, y);
  }

  private operator(op: string, o: readonly (number | string)[], resources: PdfDict | null, depth: number): void {
    const n = (k: number): number => {
      const v = o[o.length - k];
      return typeof v === "number" ? v : 0;
    };
    switch (op) {
      case "m":
        this.path.moveTo(...this.point(n(2), n(1)));
        return;
      case "l":
        this.path.lineTo(...this.point(n(2), n(1)));
        return;
      case "c":
        this.path.curveTo(...this.point(n(6), n(5)), ...this.point(n(4), n(3)), ...this.point(n(2), n(1)));
        return;
      case "v": {
        const current = this.path.currentPoint ?? this.point(n(4), n(3));
        this.path.curveTo(current[0], current[1], ...this.point(n(4), n(3)), ...this.point(n(2), n(1)));
        return;
      }
      case "y": {
        const end = this.point(n(2), n(1));
        this.path.curveTo(...this.point(n(4), n(3)), ...end, ...end);
        return;
      }
      case "h":
        this.path.close();
        return;
      case "re": {
        const [x, y, w, h] = [n(4), n(3), n(2), n(1)];
        this.path.moveTo(...this.point(x, y));
        this.path.lineTo(...this.point(x + w, y));
        this.path.lineTo(...this.point(x + w, y + h));
        this.path.lineTo(...this.point(x, y + h));
        this.path.close();
        return;
      }
      case "W":
      case "W*":
        this.pendingClip = true;
        return;
      case "n":
        this.endPath(this.path.take());
        return;
      case "q":
        this.saved.push({ ctm: this.ctm, clip: this.clip });
        return;
      case "Q": {
        const state = this.saved.pop();
        if (state !== undefined) ({ ctm: this.ctm, clip: this.clip } = state);
        return;
      }
      case "cm":
        this.ctm = multiply([n(6), n(5), n(4), n(3), n(2), n(1)], this.ctm);
        return;
      case "Do": {
        const name = o[o.length - 1];
        if (typeof name === "string") this.drawXObject(name, resources, depth);
        return;
      }
      case "BMC":
        this.marked.push(false);
        return;
      case "BDC": {
        const [tag, properties] = [o[o.length - 2], o[o.length - 1]];
        const hides = tag === "OC" && typeof properties === "string" && this.optional.hides(this.file.dict(resources?.get("Properties"))?.get(properties));
        this.marked.push(hides);
        if (hides) this.hiding++;
        return;
      }
      case "EMC":
        if (this.marked.pop() === true) this.hiding--;
        return;
    }
    if (paintOps.has(op)) {
      if (op === "s" || op === "b" || op === "b*") this.path.close();
      const subpaths = this.path.take();
      if (subpaths.length > 0 && this.hiding > 0) {
        this.hiddenShapes++;
      } else if (subpaths.length > 0) {
        if (this.reachesOutsideClip(subpaths)) this.clipped++;
        this.markup.addSubpaths(subpaths, this.map, 4, op === "f*" || op === "B*" || op === "b*");
        this.contours += subpaths.length;
      }
      this.endPath(subpaths);
    } else if (textOps.has(op)) {
      this.liveText++;
    } else if (!silentOps.has(op)) {
      this.unknown.add(op);
    }
  }

  /** A pending clip narrows the clip box to the ended path's bounds. */
  private endPath(subpaths: Subpath[]): void {
    if (!this.pendingClip) return;
    this.pendingClip = false;
    const b = controlBounds(subpaths);
    const box: Box =
      b.minX > b.maxX ? { x0: 0, y0: 0, x1: 0, y1: 0 } : { x0: b.minX, y0: b.minY, x1: b.maxX, y1: b.maxY };
    this.clip =
      this.clip === null
        ? box
        : {
            x0: Math.max(this.clip.x0, box.x0),
            y0: Math.max(this.clip.y0, box.y0),
            x1: Math.min(this.clip.x1, box.x1),
            y1: Math.min(this.clip.y1, box.y1),
          };
  }

  private reachesOutsideClip(subpaths: Subpath[]): boolean {
    const clip = this.clip;
    if (clip === null) return false;
    const outside = (x: number, y: number): boolean =>
      x < clip.x0 - 0.5 || x > clip.x1 + 0.5 || y < clip.y0 - 0.5 || y > clip.y1 + 0.5;
    return subpaths.some((sp) => outside(sp.x, sp.y) || sp.segments.some((s) => outside(s.x, s.y)));
  }

  private drawXObject(name: string, resources: PdfDict | null, depth: number): void {
    const xobjects = this.file.dict(resources?.get("XObject"));
    const ref = xobjects?.get(name);
    const stream = this.file.stream(ref);
    if (stream === null) return;
    const subtype = nameOf(this.file.resolve(stream.dict.get("Subtype")));
    const hides = this.optional.hides(stream.dict.get("OC"));
    if (subtype === "Image") {
      if (!hides && this.hiding === 0) this.images++;
      return;
    }
    if (subtype !== "Form" || depth + 1 > maxFormDepth || this.activeForms.has(stream)) return;
    const matrix = this.file.resolve(stream.dict.get("Matrix"));
    const m: Matrix =
      Array.isArray(matrix) && matrix.length === 6 && matrix.every((v) => typeof v === "number" && Number.isFinite(v))
        ? (matrix as unknown as Matrix)
        : identity;
    let program = this.forms.get(stream);
    if (program === undefined) {
      program = this.compile(latin1(this.file.decode(stream)));
      this.forms.set(stream, program);
    }
    const formResources = this.file.dict(stream.dict.get("Resources")) ?? resources;
    const outer = { ctm: this.ctm, clip: this.clip, saved: this.saved.length, marked: this.marked.length, hiding: this.hiding };
    this.ctm = multiply(m, this.ctm);
    this.activeForms.add(stream);
    // A form on a hidden layer is run all the same, so its shapes are counted as left out.
    if (hides) this.hiding++;
    try {
      this.run(program, formResources, depth + 1);
    } finally {
      this.activeForms.delete(stream);
      this.ctm = outer.ctm;
      this.clip = outer.clip;
      this.saved.length = Math.min(this.saved.length, outer.saved);
      this.marked.length = Math.min(this.marked.length, outer.marked);
      this.hiding = outer.hiding;
    }
  }
}

/** Reads the first page of a PDF into its painted vector paths. */
export function readPdf(bytes: Uint8Array, limits: PdfLimits = defaultPdfLimits): ImportedDrawing {
  if (indexOfAscii(bytes, "%PDF-", 1024) < 0) {
    throw importError("This is not a PDF file.", "It has no %PDF header in its first kilobyte.");
  }
  const file = new PdfFile(bytes, latin1(bytes), limits);
  const trailers = file.trailers();
  if (trailers.some((t) => t.has("Encrypt"))) {
    throw importError(
      "This PDF is protected, so its drawing cannot be read.",
      "Save or print it again as an unprotected PDF, or export the drawing as SVG or EPS.",
    );
  }
  const catalog = findCatalog(file, trailers);
  const pages = findPages(file, catalog);
  const page = pages[0];
  if (page === undefined) throw importError("This PDF has no pages.", "It may be damaged or only partly copied.");

  const media = readBox(file, page.mediaBox) ?? { x0: 0, y0: 0, x1: 612, y1: 792 };
  const crop = readBox(file, page.cropBox);
  let box = media;
  if (crop !== null) {
    const cut = {
      x0: Math.max(crop.x0, media.x0),
      y0: Math.max(crop.y0, media.y0),
      x1: Math.min(crop.x1, media.x1),
      y1: Math.min(crop.y1, media.y1),
    };
    if (cut.x1 > cut.x0 && cut.y1 > cut.y0) box = cut;
  }
  const rotateValue = file.number(page.rotate) ?? 0;
  const rotation = (((Math.round(rotateValue / 90) * 90) % 360) + 360) % 360;

  const contents = file.resolve(page.dict.get("Contents"));
  const streams = (Array.isArray(contents) ? contents : [page.dict.get("Contents")])
    .map((item) => file.stream(item))
    .filter((s): s is PdfStream => s !== null);
  const w = box.x1 - box.x0;
  const h = box.y1 - box.y0;
  const turned = rotation === 90 || rotation === 270;
  const width = turned ? h : w;
  const height = turned ? w : h;
  const map: PointMap = (x, y) => {
    const u = x - box.x0;
    const v = y - box.y0;
    let rx: number;
    let ry: number;
    if (rotation === 90) [rx, ry] = [v, w - u];
    else if (rotation === 180) [rx, ry] = [w - u, h - v];
    else if (rotation === 270) [rx, ry] = [h - v, u];
    else [rx, ry] = [u, v];
    return [rx, height - ry];
  };
  const markup = new MarkupWriter(width / 72, height / 72, width, height, "1");
  const runner = new ContentRunner(file, limits.maxOperators, markup, map, new OptionalContent(file, catalog));
  runner.runPage(streams, file.dict(page.resources));

  if (markup.paths === 0) {
    const detail =
      file.unsupported.length > 0
        ? "Its page is packed in a way this program does not read ({filters})."
        : runner.images > 0
          ? "The page holds only a picture — a scan, not outlines. A cutter needs vector outlines."
          : "The page paints nothing — it may hold only live text.";
    throw importError("No artwork was found in this PDF.", detail, { filters: file.unsupported.join(", ") });
  }

  const notes: string[] = [];
  if (pages.length > 1) notes.push(translate("This PDF has {n} pages; only the first was imported.", { n: pages.length }));
  if (runner.liveText > 0) notes.push(translate(liveTextDroppedNote, { n: runner.liveText }));
  if (runner.images > 0) notes.push(translate(bitmapNote));
  if (runner.clipped > 0) {
    notes.push(
      translate(
        "{n} shape(s) reach outside a clipping path that hid part of them in the original; they come in whole. Check the drawing against the original before cutting.",
        { n: runner.clipped },
      ),
    );
  }
  if (runner.hiddenShapes > 0) notes.push(translate("Left out {n} shape(s) on layers the file hides.", { n: runner.hiddenShapes }));
  if (file.damaged || file.unsupported.length > 0 || runner.budgetSpent) notes.push(translate(unpackingNote));
  if (runner.unknown.count > 0) notes.push(translate(unknownOperatorsNote, { names: runner.unknown.list(8, true) }));

  return {
    markup: markup.finish(),
    format: "PDF",
    contours: runner.contours,
    notes,
  };
}

