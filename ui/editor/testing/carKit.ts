// A seeded generator of car kits in the pattern format, for measuring the
// editor: closed outlines of lines and cubic Béziers 5 to 70 in across, each
// with a hole and a slit, laid in rows. The same seed gives the same text.

import { seededRandom } from "../../foundation/testing/seededRandom";

/** The kits the editor is measured on: parts, and nodes over all their outlines. */
export const kitSizes = {
  small: { parts: 30, nodes: 6_000 },
  medium: { parts: 150, nodes: 40_000 },
  large: { parts: 400, nodes: 147_000 },
} as const;

export interface CarKit {
  text: string;
  parts: number;
  nodes: number;
}

const num = (v: number) => String(Math.round(v * 1000) / 1000);

/** One closed ring of `count` nodes around (cx, cy), lines and Béziers in turn at random. */
function ring(random: () => number, cx: number, cy: number, rx: number, ry: number, count: number, reverse: boolean): string {
  const lobes = 2 + Math.floor(random() * 5);
  const depth = 0.05 + random() * 0.12;
  const at = (i: number): [number, number] => {
    const turn = ((reverse ? -i : i) / count) * Math.PI * 2;
    const r = 1 - depth * (0.5 + 0.5 * Math.cos(turn * lobes));
    return [cx + rx * r * Math.cos(turn), cy + ry * r * Math.sin(turn)];
  };
  const [x0, y0] = at(0);
  let d = `M${num(x0)} ${num(y0)}`;
  for (let i = 1; i <= count; i++) {
    const [x, y] = at(i % count);
    if (random() < 0.5) {
      d += `L${num(x)} ${num(y)}`;
    } else {
      const [px, py] = at(i - 1);
      const bend = (random() - 0.5) * 0.3;
      const c1 = [px + (x - px) / 3 - (y - py) * bend, py + (y - py) / 3 + (x - px) * bend];
      const c2 = [px + (2 * (x - px)) / 3 - (y - py) * bend, py + (2 * (y - py)) / 3 + (x - px) * bend];
      d += `C${num(c1[0]!)} ${num(c1[1]!)} ${num(c2[0]!)} ${num(c2[1]!)} ${num(x)} ${num(y)}`;
    }
  }
  return `${d}Z`;
}

/**
 * A kit of `parts` parts whose outlines hold `nodes` nodes in all (the hole
 * and the slit of each part included), at `unitsPerInch` units per inch.
 */
export function carKit(seed: number, parts: number, nodes: number, unitsPerInch = 96): CarKit {
  const random = seededRandom(seed);
  const perPart = Math.max(16, Math.floor(nodes / parts));
  const paths: string[] = [];
  let total = 0;
  let x = 0;
  let y = 0;
  let rowHeight = 0;
  const rowWidth = 400;
  for (let p = 0; p < parts; p++) {
    const width = 5 + random() * 65;
    const height = 5 + random() * Math.min(65, width * 1.5);
    if (x + width > rowWidth) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    const cx = (x + width / 2) * unitsPerInch;
    const cy = (y + height / 2) * unitsPerInch;
    const rx = (width / 2) * unitsPerInch;
    const ry = (height / 2) * unitsPerInch;
    // The last part takes what is left, so the kit holds exactly `nodes` nodes.
    const count = p === parts - 1 ? Math.max(16, nodes - total) : perPart;
    const holeCount = Math.max(4, Math.floor(count / 8));
    const slit = 4;
    const outerCount = count - holeCount - slit;
    const outer = ring(random, cx, cy, rx, ry, outerCount, false);
    const hole = ring(random, cx - rx * 0.3, cy, rx * 0.2, ry * 0.2, holeCount, true);
    const sx = cx + rx * 0.3;
    const half = ry * 0.25;
    const cut = `M${num(sx)} ${num(cy - half)}L${num(sx + unitsPerInch * 0.06)} ${num(cy - half)}L${num(sx + unitsPerInch * 0.06)} ${num(cy + half)}L${num(sx)} ${num(cy + half)}Z`;
    paths.push(`<path id="part-${p + 1}" d="${outer}${hole}${cut}" stroke="#000000" fill="none"/>`);
    total += outerCount + holeCount + slit;
    x += width + 1;
    rowHeight = Math.max(rowHeight, height);
  }
  const text = `<svg xmlns="http://www.w3.org/2000/svg" data-zeft-units-per-inch="${unitsPerInch}">${paths.join("")}</svg>`;
  return { text, parts, nodes: total };
}
