// The SignLab reader: CadLink drawings (.cwe, .ppf, .cdl) in millimetres.

import { indexOfCadlink, latin1 } from "./bytesText";
import { addPoint, drawingMarkup, emptyBounds, pathData, type Bounds, type ImportedDrawing, type Subpath } from "./drawing";
import { defaultDclLimit, explodeDcl } from "./dcl";
import { damageHint, importError } from "./importError";
import { apply, identity, type Matrix } from "./pathBuilder";
import { translate } from "../../foundation/translate";

const headerWindow = 64;
const join = 0.001;
const checkedVersion = "cadlink version 6.1";

const unitsInMm: Readonly<Record<string, number>> = { MM: 1, CM: 10, M: 1000, IN: 25.4 };

type Point = readonly [number, number];

/** A line has two points, a curve four. */
type Segment = readonly Point[];

interface CwePath {
  readonly matrix: Matrix;
  readonly segments: Segment[];
}

interface ObjectState {
  hasPath: boolean;
  hasPolyarc: boolean;
  counted: "outline" | "group" | "polyarc" | null;
}

const recordLine = /^([A-Z][A-Z0-9]{3})(?: (.*))?$/;

function numbersOf(payload: string): number[] {
  const out: number[] = [];
  for (const word of payload.trim().split(/\s+/)) {
    if (word === "") continue;
    const v = Number(word);
    if (!Number.isFinite(v)) break;
    out.push(v);
  }
  return out;
}

const damagedRecord = (tag: string): Error => importError("This CWE file has a damaged {tag} record.", damageHint, { tag });

function need(tag: string, numbers: number[], count: number): number[] {
  if (numbers.length < count) throw damagedRecord(tag);
  return numbers;
}

interface Records {
  unit: string | null;
  paths: CwePath[];
  objects: number;
  outlines: number;
  groups: number;
  polyarcs: number;
}

/** Reads the record lines of the unpacked text. */
function readRecords(text: string): Records {
  const lines = text.split("\r\n");
  const out: Records = { unit: null, paths: [], objects: 0, outlines: 0, groups: 0, polyarcs: 0 };
  let matrix: Matrix = identity;
  let open: CwePath | null = null;
  let object: ObjectState = { hasPath: false, hasPolyarc: false, counted: null };
  const outline = (): void => {
    if (!object.hasPath) {
      object.hasPath = true;
      out.outlines++;
    }
  };
  for (let i = 0; i < lines.length; i++) {
    const m = recordLine.exec(lines[i] as string);
    if (m === null) continue;
    const tag = m[1] as string;
    const payload = m[2] ?? "";
    switch (tag) {
      case "UNIT":
        if (out.unit === null) out.unit = payload.trim().toUpperCase();
        break;
      case "HOBJ":
        out.objects++;
        object = { hasPath: false, hasPolyarc: false, counted: null };
        break;
      case "SGRP":
        if (!object.hasPath && object.counted !== "group") {
          object.counted = "group";
          out.groups++;
        }
        break;
      case "PARC":
        if (!object.hasPath && !object.hasPolyarc) {
          object.hasPolyarc = true;
          out.polyarcs++;
        }
        break;
      case "TMAT":
        matrix = need(tag, numbersOf(payload), 6).slice(0, 6) as unknown as Matrix;
        break;
      case "PATH":
        outline();
        open = { matrix, segments: [] };
        out.paths.push(open);
        break;
      case "BEZI": {
        const n = need(tag, numbersOf(payload), 8);
        open?.segments.push([
          [n[0]!, n[1]!],
          [n[2]!, n[3]!],
          [n[4]!, n[5]!],
          [n[6]!, n[7]!],
        ]);
        break;
      }
      case "LINE": {
        const n = need(tag, numbersOf(payload), 4);
        open?.segments.push([
          [n[0]!, n[1]!],
          [n[2]!, n[3]!],
        ]);
        break;
      }
      case "ENDP":
        open = null;
        break;
      case "POLY": {
        const count = numbersOf(payload)[0];
        if (count === undefined || !Number.isInteger(count) || count < 0 || i + count >= lines.length) {
          throw damagedRecord(tag);
        }
        outline();
        const path: CwePath = { matrix, segments: [] };
        let previous: Point | null = null;
        for (let k = 1; k <= count; k++) {
          const p = numbersOf(lines[i + k] ?? "");
          if (p.length < 3) throw damagedRecord(tag);
          const point: Point = [p[0]!, p[1]!];
          if (previous !== null) path.segments.push([previous, point]);
          previous = p[2] === 1 ? null : point;
        }
        i += count;
        out.paths.push(path);
        break;
      }
      case "PRCT": {
        const n = need(tag, numbersOf(lines[i + 1] ?? ""), 12);
        i += 1;
        outline();
        const [x, y, w, h] = [n[7]!, n[8]!, n[10]!, n[11]!];
        const corners: Point[] = [
          [x, y],
          [x + w, y],
          [x + w, y + h],
          [x, y + h],
        ];
        const segments = corners.map((c, k) => [c, corners[(k + 1) % 4] as Point]);
        out.paths.push({ matrix: n.slice(0, 6) as unknown as Matrix, segments });
        break;
      }
    }
  }
  return out;
}

/** The parameters strictly inside (0, 1) where one coordinate of a cubic turns. */
function turningPoints(p0: number, p1: number, p2: number, p3: number): number[] {
  const a = -p0 + 3 * p1 - 3 * p2 + p3;
  const b = 2 * (p0 - 2 * p1 + p2);
  const c = p1 - p0;
  const roots: number[] = [];
  if (Math.abs(a) < 1e-12) {
    if (Math.abs(b) > 1e-12) roots.push(-c / b);
  } else {
    const disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const r = Math.sqrt(disc);
      roots.push((-b + r) / (2 * a), (-b - r) / (2 * a));
    }
  }
  return roots.filter((t) => t > 0 && t < 1);
}

function cubicAt(p0: number, p1: number, p2: number, p3: number, t: number): number {
  const u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

function addSegment(b: Bounds, s: Segment): void {
  const first = s[0] as Point;
  const last = s[s.length - 1] as Point;
  addPoint(b, first[0], first[1]);
  addPoint(b, last[0], last[1]);
  if (s.length !== 4) return;
  const [p0, p1, p2, p3] = s as [Point, Point, Point, Point];
  for (const axis of [0, 1] as const) {
    for (const t of turningPoints(p0[axis], p1[axis], p2[axis], p3[axis])) {
      addPoint(b, cubicAt(p0[0], p1[0], p2[0], p3[0], t), cubicAt(p0[1], p1[1], p2[1], p3[1], t));
    }
  }
}

const near = (a: Point, b: Point): boolean => Math.hypot(a[0] - b[0], a[1] - b[1]) <= join;

/** A file path's segments as subpaths: a segment starting away from the last end starts a new one. */
function subpathsOf(segments: readonly Segment[]): Subpath[] {
  const out: Subpath[] = [];
  let current: Subpath | null = null;
  let end: Point | null = null;
  for (const s of segments) {
    const start = s[0] as Point;
    if (current === null || end === null || !near(start, end)) {
      current = { x: start[0], y: start[1], segments: [], closed: false };
      out.push(current);
    }
    const last = s[s.length - 1] as Point;
    if (s.length === 4) {
      const [, c1, c2] = s as [Point, Point, Point, Point];
      current.segments.push({ kind: "C", x1: c1[0], y1: c1[1], x2: c2[0], y2: c2[1], x: last[0], y: last[1] });
    } else current.segments.push({ kind: "L", x: last[0], y: last[1] });
    end = last;
  }
  for (const sp of out) {
    const tail = sp.segments[sp.segments.length - 1];
    if (tail !== undefined && near([tail.x, tail.y], [sp.x, sp.y])) sp.closed = true;
  }
  return out;
}

/** Reads a SignLab (CadLink) drawing. */
export function readCwe(bytes: Uint8Array, limit = defaultDclLimit): ImportedDrawing {
  const signature = indexOfCadlink(bytes);
  if (signature < 0) {
    throw importError("This is not a SignLab (CadLink) file.", "It has a SignLab file name but not the CadLink signature inside.");
  }
  const mark = bytes.indexOf(26, signature);
  if (mark < 0 || mark - signature >= headerWindow) throw importError("This CWE file's header is damaged.", damageHint);
  const header = latin1(bytes, signature, mark).trim();
  const text = latin1(explodeDcl(bytes, mark + 1, limit));
  if (!text.startsWith("STRT")) {
    throw importError(
      "This CWE file is laid out in a way this program does not know.",
      "It was written by {header}. Open it in SignLab and export it to SVG.",
      { header },
    );
  }
  const records = readRecords(text);
  const unit = records.unit ?? "CM";
  const scale = unitsInMm[unit];
  if (scale === undefined) {
    throw importError("This CWE file uses units this program does not know.", 'The file says its units are "{unit}".', { unit });
  }

  const paths: Segment[][] = [];
  for (const path of records.paths) {
    const kept: Segment[] = [];
    for (const s of path.segments) {
      const points = s.map(([x, y]) => {
        const [tx, ty] = apply(path.matrix, x, y);
        return [tx * scale, ty * scale] as Point;
      });
      const first = points[0] as Point;
      if (points.every((p) => p[0] === first[0] && p[1] === first[1])) continue;
      kept.push(points);
    }
    if (kept.length > 0) paths.push(kept);
  }
  if (paths.length === 0) {
    throw importError(
      "This CWE file draws nothing.",
      records.polyarcs > 0
        ? "Its outlines are SignLab polyarcs, which this program cannot read yet. In SignLab, select everything, convert it to Bezier curves and save, or export the drawing to SVG."
        : "It opened, but none of its objects has an outline to cut.",
    );
  }

  const bounds = emptyBounds();
  for (const path of paths) for (const s of path) addSegment(bounds, s);
  const width = Math.max(bounds.maxX - bounds.minX, 0.001);
  const height = Math.max(bounds.maxY - bounds.minY, 0.001);

  const notes: string[] = [];
  if (header.toLowerCase() !== checkedVersion) {
    notes.push(
      translate(
        "This file was written by {header}; the reader was checked on version 6.1 files. Compare it with the drawing in SignLab before cutting.",
        { header },
      ),
    );
  }
  if (records.polyarcs > 0) {
    notes.push(
      translate(
        "Some outlines in the file are SignLab polyarcs, which this program cannot read yet, and were not imported. In SignLab, convert them to Bezier curves and save again.",
      ),
    );
  }
  if (records.outlines + records.groups + records.polyarcs < records.objects) {
    notes.push(
      translate(
        "Some objects in the file have no outline (text or a picture) and were not imported. Convert text to curves in SignLab if it has to be cut.",
      ),
    );
  }

  const map = (x: number, y: number): readonly [number, number] => [x - bounds.minX, bounds.maxY - y];
  const markupPaths = paths.map((p) => ({ d: pathData(subpathsOf(p), map, 4), evenOdd: false }));
  return {
    markup: drawingMarkup(width / 25.4, height / 25.4, width, height, markupPaths, "0.5"),
    format: "SignLab CWE",
    contours: paths.length,
    notes,
  };
}
