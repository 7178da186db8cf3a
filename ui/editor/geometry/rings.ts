// Parts to integer rings and back, and the ring clean-ups after an offset.
import paper from "paper";
import { intPerInch, type Ring } from "./clipperEngine";
import { douglasPeucker } from "./curveMath";

/** Curves are flattened to within 0.001 in. */
export const flattenIn = 0.001;

function pathRing(path: paper.Path, unitsPerInch: number): Ring | null {
  if (path.segments.length < 2) return null;
  const flat = path.clone({ insert: false }) as paper.Path;
  flat.flatten(flattenIn * unitsPerInch);
  const scale = intPerInch / unitsPerInch;
  const ring = flat.segments.map((s) => ({ x: Math.round(s.point.x * scale), y: Math.round(s.point.y * scale) }));
  return ring.length >= 2 ? ring : null;
}

/** A compound path turned so outer contours run clockwise and holes the other way, by its own fill rule. */
export function reoriented(compound: paper.CompoundPath): paper.CompoundPath {
  const copy = compound.clone({ insert: false }) as paper.CompoundPath;
  copy.reorient(compound.fillRule !== "evenodd", true);
  return copy;
}

/** The rings of a part (path, compound path or group); the item is never changed. */
export function itemToClipperPaths(item: paper.Item, unitsPerInch: number): Ring[] {
  if (item instanceof paper.Path) {
    const ring = pathRing(item, unitsPerInch);
    return ring ? [ring] : [];
  }
  if (item instanceof paper.CompoundPath) {
    return reoriented(item)
      .children.map((child) => pathRing(child as paper.Path, unitsPerInch))
      .filter((r): r is Ring => r !== null);
  }
  if (item instanceof paper.Group) return item.children.flatMap((child) => itemToClipperPaths(child, unitsPerInch));
  return [];
}

/** A closed path of a ring in document units, or null for a ring under 2 points. */
export function ringToPath(ring: Ring, unitsPerInch: number): paper.Path | null {
  if (ring.length < 2) return null;
  const scale = unitsPerInch / intPerInch;
  return new paper.Path({ segments: ring.map((p) => [p.x * scale, p.y * scale]), closed: true, insert: false });
}

/** One ring gives a path, several a compound path with the even-odd rule, none nothing. */
export function ringsToItem(rings: readonly Ring[], unitsPerInch: number): paper.Path | paper.CompoundPath | null {
  const paths = rings.map((r) => ringToPath(r, unitsPerInch)).filter((p): p is paper.Path => p !== null);
  if (paths.length === 0) return null;
  if (paths.length === 1) return paths[0]!;
  const compound = new paper.CompoundPath({ insert: false });
  compound.addChildren(paths);
  compound.fillRule = "evenodd";
  return compound;
}

/** Each ring of 4 or more points is cut at its point farthest from the first and both halves reduced. */
export function simplifyRings(rings: readonly Ring[], toleranceIn: number): Ring[] {
  const tolerance = toleranceIn * intPerInch;
  return rings.map((ring) => {
    if (ring.length < 4) return [...ring];
    const first = ring[0]!;
    let far = 0;
    let farDistance = -1;
    ring.forEach((p, i) => {
      const d = Math.hypot(p.x - first.x, p.y - first.y);
      if (d > farDistance) {
        farDistance = d;
        far = i;
      }
    });
    const a = douglasPeucker(ring.slice(0, far + 1), tolerance);
    const b = douglasPeucker([...ring.slice(far), first], tolerance);
    const joined = [...a.slice(0, -1), ...b.slice(0, -1)];
    return joined.length >= 3 ? joined : [...ring];
  });
}

const spikeCos = Math.cos((1 * Math.PI) / 180);

/** Removes points where the ring turns back on itself (the two edges within 1 degree of each other). */
export function removeSpikes(rings: readonly Ring[]): Ring[] {
  return rings.map((ring) => {
    if (ring.length < 4) return [...ring];
    const points = [...ring];
    for (let round = 0; round < ring.length && points.length >= 4; round++) {
      const at = points.findIndex((p, i) => {
        const prev = points[(i - 1 + points.length) % points.length]!;
        const next = points[(i + 1) % points.length]!;
        const ax = prev.x - p.x;
        const ay = prev.y - p.y;
        const bx = next.x - p.x;
        const by = next.y - p.y;
        const la = Math.hypot(ax, ay);
        const lb = Math.hypot(bx, by);
        if (la === 0 || lb === 0) return false;
        return (ax * bx + ay * by) / (la * lb) > spikeCos;
      });
      if (at < 0) break;
      points.splice(at, 1);
    }
    return points.length >= 3 ? points : [...ring];
  });
}

/** Area of every path, and of every compound path by its own fill rule, in square inches. */
export function itemArea(items: readonly paper.Item[], unitsPerInch: number): number {
  let area = 0;
  const visit = (item: paper.Item) => {
    if (item instanceof paper.CompoundPath) area += Math.abs(reoriented(item).area);
    else if (item instanceof paper.Path) area += Math.abs(item.area);
    else if (item instanceof paper.Group) item.children.forEach(visit);
  };
  items.forEach(visit);
  return area / (unitsPerInch * unitsPerInch);
}
