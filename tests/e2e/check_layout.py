#!/usr/bin/env python3
"""Checks of the shop's day on what the window handed the native side.

The test build of the program writes every command the page calls, with its
arguments, to a JSON-lines file (ZEFT_PROBE_CALLS). The plot dialog's jobs
carry the document's outlines in inches and the blank they lie on, so the
layout can be checked here, independently of the program's own geometry.

  check_layout.py nest CALLS FIXTURE.svg   the five parts of the fixture, nested: each
                                           inside the blank and none over another
  check_layout.py same CALLS_A CALLS_B     B's outlines are A's (up to a shift)
  check_layout.py sent CALLS JOB DIGEST    writes the last sent job and its digest
"""
import json
import math
import re
import sys

TOLERANCE_IN = 0.001
# A saved pattern keeps coordinates to three decimals of its unit (an inch here):
# each point may move half a thousandth, and so may the corner outlines are
# compared from.
REOPENED_TOLERANCE_IN = 0.002
# Points along every edge this far apart, besides its corners, are tried for overlap.
SAMPLE_STEP_IN = 0.005


def calls(path, name):
    with open(path, encoding="utf-8") as f:
        return [c["args"] for c in map(json.loads, f) if c["name"] == name]


def outlines(job):
    return [[(float(x), float(y)) for x, y in c["points"]] for c in job["contours"] if c["closed"]]


def area(ring):
    return abs(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]))) / 2


def fixture_rings(path):
    """The closed M/L/Z paths of the fixture, in its user units (inches)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    rings = []
    for d in re.findall(r'\sd="([^"]*)"', text):
        numbers = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", d)]
        rings.append(list(zip(numbers[0::2], numbers[1::2])))
    return rings


def inside(point, ring):
    x, y = point
    hit = False
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def distance_to_edges(point, ring):
    px, py = point
    best = math.inf
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        dx, dy = x1 - x0, y1 - y0
        t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(px - x0 - t * dx, py - y0 - t * dy))
    return best


def boundary_samples(ring):
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        steps = max(1, math.ceil(math.hypot(x1 - x0, y1 - y0) / SAMPLE_STEP_IN))
        for i in range(steps):
            yield (x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)


def deepest_inside(a, b):
    """How far the boundary of `a` runs into `b`, inches (0 when it stays out)."""
    xs, ys = [p[0] for p in b], [p[1] for p in b]
    box = (min(xs), min(ys), max(xs), max(ys))
    deepest = 0.0
    for p in boundary_samples(a):
        if box[0] < p[0] < box[2] and box[1] < p[1] < box[3] and inside(p, b):
            deepest = max(deepest, distance_to_edges(p, b))
    return deepest


def nest(calls_path, fixture_path):
    previews = calls(calls_path, "plot_preview")
    if not previews:
        return ["the plot dialog previewed no job"]
    job = previews[0]["job"]
    rings = outlines(job)
    wanted = sorted(area(r) for r in fixture_rings(fixture_path))
    findings = []
    if len(rings) != len(wanted):
        findings.append(f"{len(rings)} closed outlines in the job, the file has {len(wanted)}")
    got = sorted(area(r) for r in rings)
    if len(got) == len(wanted) and any(abs(g - w) > 0.01 for g, w in zip(got, wanted)):
        findings.append(f"the outlines' areas {got} are not the file's {wanted} (sq in)")
    blank = job["blank"]
    top, bottom, right = blank["at_y_in"], blank["at_y_in"] + blank["height_in"], blank["width_in"]
    for i, ring in enumerate(rings):
        for x, y in ring:
            if not (-TOLERANCE_IN <= x <= right + TOLERANCE_IN and top - TOLERANCE_IN <= y <= bottom + TOLERANCE_IN):
                findings.append(f"outline {i + 1} leaves the {right} × {blank['height_in']} in blank at ({x:.4f}, {y:.4f})")
                break
    for i in range(len(rings)):
        for j in range(i + 1, len(rings)):
            depth = max(deepest_inside(rings[i], rings[j]), deepest_inside(rings[j], rings[i]))
            if depth > TOLERANCE_IN:
                findings.append(f"outlines {i + 1} and {j + 1} overlap by {depth:.4f} in")
    return findings


def normalised(rings):
    left = min(x for r in rings for x, _ in r)
    top = min(y for r in rings for _, y in r)
    return sorted([(x - left, y - top) for x, y in r] for r in rings)


def same(calls_a, calls_b):
    sent = calls(calls_a, "plot_send")
    previews = calls(calls_b, "plot_preview")
    if not sent or not previews:
        return ["no sent job in the first run" if not sent else "the reopened pattern was not previewed for cutting"]
    a, b = normalised(outlines(sent[-1]["job"])), normalised(outlines(previews[-1]["job"]))
    if len(a) != len(b):
        return [f"{len(b)} outlines reopened, {len(a)} were cut"]
    # Each cut outline is matched with a reopened one, not taken in sorted order: two
    # outlines that start within the rounding of each other may sort either way.
    left = list(b)
    for ra in a:
        match = next((i for i, rb in enumerate(left) if same_ring(ra, rb)), None)
        if match is None:
            return [f"a cut outline was not reopened: {ra[:3]}… (reopened outlines begin {[rb[:1] for rb in left]})"]
        left.pop(match)
    return []


def same_ring(ra, rb):
    return len(ra) == len(rb) and all(math.hypot(pa[0] - pb[0], pa[1] - pb[1]) <= REOPENED_TOLERANCE_IN for pa, pb in zip(ra, rb))


def sent(calls_path, job_path, digest_path):
    sends = calls(calls_path, "plot_send")
    if not sends:
        return ["the plot dialog sent no job"]
    with open(job_path, "w", encoding="utf-8") as f:
        json.dump(sends[-1]["job"], f)
    with open(digest_path, "w", encoding="utf-8") as f:
        f.write(str(sends[-1].get("expectSha256", "")))
    return []


if __name__ == "__main__":
    commands = {"nest": nest, "same": same, "sent": sent}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    problems = commands[sys.argv[1]](*sys.argv[2:])
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
