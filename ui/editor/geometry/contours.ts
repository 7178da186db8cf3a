// The contours of a part as the contour tool and Outline see them: a path is
// one contour, a compound path one per child; groups have none of their own.
import paper from "paper";

export function contourPaths(part: paper.Item): paper.Path[] | null {
  if (part instanceof paper.Path) return [part];
  if (part instanceof paper.CompoundPath) return part.children.filter((c): c is paper.Path => c instanceof paper.Path);
  return null;
}

/**
 * The outer contours of a part: those whose first point lies inside an even
 * number of the part's other closed contours.
 */
export function outerContours(part: paper.Item): number[] {
  const paths = contourPaths(part) ?? [];
  const outer: number[] = [];
  paths.forEach((path, i) => {
    const first = path.firstSegment?.point;
    if (!first) return;
    const around = paths.filter((other, j) => j !== i && other.closed && other.contains(first)).length;
    if (around % 2 === 0) outer.push(i);
  });
  return outer;
}
