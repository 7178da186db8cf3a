// Long work on big selections shows a busy text first.
import paper from "paper";

/** Above this many curves an operation shows its busy text and yields a frame first. */
export const busyCurves = 1500;

/** The curves of every path inside the parts. */
export function curveCount(parts: readonly paper.Item[]): number {
  let count = 0;
  const visit = (item: paper.Item) => {
    if (item instanceof paper.Path) count += item.curves.length;
    else for (const child of item.children ?? []) visit(child);
  };
  parts.forEach(visit);
  return count;
}

/** The busy text when the parts hold more than `busyCurves` curves, else null. */
export function busyFor(parts: readonly paper.Item[], text: string): string | null {
  return curveCount(parts) > busyCurves ? text : null;
}

/** Every path inside the parts (compound paths' children and groups' leaves included), in order. */
export function pathsOf(parts: readonly paper.Item[]): paper.Path[] {
  const out: paper.Path[] = [];
  const visit = (item: paper.Item) => {
    if (item instanceof paper.Path) out.push(item);
    else for (const child of item.children ?? []) visit(child);
  };
  parts.forEach(visit);
  return out;
}
