// The polygon engine: Clipper compiled to WebAssembly (with its script
// fallback), loaded once per window on first use and shared by every engine.
// Every polygon call of the editor goes through the four calls below.
import type * as ClipperModule from "js-angusj-clipper/web";

export const stillLoading = "Geometry engine is still loading — try again in a moment";

/** Integer units per inch of the polygon work. */
export const intPerInch = 1_000_000;
/** Clipper's arc tolerance: 0.001 in. */
export const arcToleranceInt = 0.001 * intPerInch;

export interface IntPoint {
  x: number;
  y: number;
}
/** A closed ring of integer points. */
export type Ring = IntPoint[];

type ClipperLib = Awaited<ReturnType<typeof ClipperModule.loadNativeClipperLibInstanceAsync>>;

interface Loaded {
  lib: ClipperLib;
  mod: typeof ClipperModule;
}

export type GeometryLoader = () => Promise<Loaded>;

const defaultLoader: GeometryLoader = async () => {
  const mod = await import("js-angusj-clipper/web");
  const lib = await mod.loadNativeClipperLibInstanceAsync(mod.NativeClipperLibRequestedFormat.WasmWithAsmJsFallback);
  return { lib, mod };
};

let loader: GeometryLoader = defaultLoader;
let loading: Promise<void> | null = null;
let loaded: Loaded | null = null;

/** Loads Clipper once; repeated calls share the one load. A failed load is kept and answered again. */
export function loadGeometryEngine(): Promise<void> {
  if (!loading) {
    loading = loader().then((result) => {
      loaded = result;
    });
  }
  return loading;
}

export function geometryReady(): boolean {
  return loaded !== null;
}

/** Test support: replaces the loader and forgets any earlier load. */
export function useGeometryLoader(next: GeometryLoader | null): void {
  loader = next ?? defaultLoader;
  loading = null;
  loaded = null;
}

function engine(): Loaded {
  if (!loaded) throw new Error(stillLoading);
  return loaded;
}

export type BooleanOp = "union" | "intersect" | "xor" | "subtract";

/** Union, intersection, exclusive-or or difference of closed rings, non-zero fill for both inputs. */
export function clipBoolean(op: BooleanOp, subject: readonly Ring[], clip: readonly Ring[] = []): Ring[] {
  const { lib, mod } = engine();
  if (subject.length === 0) return [];
  const clipType = {
    union: mod.ClipType.Union,
    intersect: mod.ClipType.Intersection,
    xor: mod.ClipType.Xor,
    subtract: mod.ClipType.Difference,
  }[op];
  return lib.clipToPaths({
    clipType,
    subjectFillType: mod.PolyFillType.NonZero,
    subjectInputs: [{ data: subject as Ring[], closed: true }],
    clipFillType: mod.PolyFillType.NonZero,
    ...(clip.length > 0 ? { clipInputs: [{ data: clip as Ring[] }] } : {}),
  }) as Ring[];
}

export type JoinKind = "miter" | "round" | "square";
export type CapKind = "closed" | "butt" | "round" | "square";

export interface OffsetOptions {
  join?: JoinKind;
  cap?: CapKind;
  miterLimit?: number;
}

/** Grows (distance > 0) or shrinks rings by a distance in document units. */
export function offsetClipperPaths(rings: readonly Ring[], distance: number, unitsPerInch: number, options: OffsetOptions = {}): Ring[] {
  const { lib, mod } = engine();
  if (distance === 0 || rings.length === 0) return rings.map((r) => [...r]);
  const joinType = { miter: mod.JoinType.Miter, round: mod.JoinType.Round, square: mod.JoinType.Square }[options.join ?? "round"];
  const endType = {
    closed: mod.EndType.ClosedPolygon,
    butt: mod.EndType.OpenButt,
    round: mod.EndType.OpenRound,
    square: mod.EndType.OpenSquare,
  }[options.cap ?? "closed"];
  const result = lib.offsetToPaths({
    delta: (distance * intPerInch) / unitsPerInch,
    miterLimit: options.miterLimit ?? 2,
    arcTolerance: arcToleranceInt,
    offsetInputs: [{ joinType, endType, data: rings as Ring[] }],
  });
  return (result ?? []) as Ring[];
}

/** Clipper's clean-up of near points; rings left with fewer than 3 points are dropped. */
export function cleanRings(rings: readonly Ring[], distanceIn = 0.0001): Ring[] {
  const { lib } = engine();
  if (!(distanceIn > 0)) return rings.map((r) => [...r]);
  return (lib.cleanPolygons(rings as Ring[], distanceIn * intPerInch) as Ring[]).filter((r) => r.length >= 3);
}

/** Signed area of a ring in integer units squared. */
export function ringArea(ring: Ring): number {
  return engine().lib.area(ring);
}
