// Drawings whose references repeat them: counted before anything is drawn, and
// refused whole past 200,000 shapes or 64 levels, by the pattern reader and by
// the SVG import alike.
import { describe, expect, it } from "vitest";
import { readPatternSvg } from "./readPatternSvg";
import { elementsUnder, measureExpansion, RepeatsTooOftenError } from "./useExpansion";

const svg = (body: string) =>
  `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1in" height="1in" viewBox="0 0 96 96">${body}</svg>`;

/** Groups each using the one below `uses` times, `depth` levels over one path: uses^depth paths. */
function nestedUses(depth: number, uses = 2, href = "href"): string {
  const levels = [`<g id="l0"><path d="M0 0L1 1"/></g>`];
  for (let k = 1; k <= depth; k++) {
    levels.push(`<g id="l${k}">${`<use ${href}="#l${k - 1}"/>`.repeat(uses)}</g>`);
  }
  return svg(`<defs>${levels.join("")}</defs><use ${href}="#l${depth}"/>`);
}

const rootOf = (text: string) => new DOMParser().parseFromString(text, "image/svg+xml").documentElement;

const measured = (text: string) => {
  try {
    return measureExpansion(rootOf(text));
  } catch (error) {
    if (error instanceof RepeatsTooOftenError) return "refused";
    throw error;
  }
};

describe("counting what references expand to", () => {
  it.each([
    ["depth 12, each level used twice", nestedUses(12), { shapes: 4096, levels: 13 }],
    ["depth 17 (131,072 paths) through xlink:href", nestedUses(17, 2, "xlink:href"), { shapes: 131_072, levels: 18 }],
    ["depth 18 (262,144 paths)", nestedUses(18), "refused"],
    ["depth 24 (16.8 million paths)", nestedUses(24), "refused"],
    ["depth 400, each level used twice", nestedUses(400), "refused"],
    ["a chain of 63 single references", nestedUses(63, 1), { shapes: 1, levels: 64 }],
    ["a chain of 64 single references", nestedUses(64, 1), "refused"],
    ["a group using itself", svg(`<g id="a"><path d="M0 0L1 1"/><use href="#a"/></g>`), { shapes: 1, levels: 1 }],
    ["two groups using each other", svg(`<g id="a"><path d="M0 0L1 1"/><use href="#b"/></g><g id="b"><use href="#a"/></g>`), { shapes: 2, levels: 2 }],
    ["a reference to nothing", svg(`<path d="M0 0L1 1"/><use href="#gone"/>`), { shapes: 1, levels: 1 }],
    ["shapes in defs, used twice", svg(`<defs><path id="p" d="M0 0L1 1"/></defs><use href="#p"/><use href="#p"/>`), { shapes: 2, levels: 1 }],
    ["5,000 plain paths", svg(`<path d="M0 0L1 1"/>`.repeat(5_000)), { shapes: 5_000, levels: 0 }],
    ["groups nested 2,000 deep", svg(`${"<g>".repeat(2000)}<path d="M0 0L1 1"/>${"</g>".repeat(2000)}`), { shapes: 1, levels: 0 }],
  ])("%s", (_label, text, expected) => {
    expect(measured(text)).toEqual(expected);
  }, 30_000);
});

describe("refusing a drawing that repeats too often", () => {
  it("the pattern reader refuses it before anything is drawn; a modest one still reads", () => {
    expect(() => readPatternSvg(nestedUses(24))).toThrow(RepeatsTooOftenError);
    expect(() => readPatternSvg(nestedUses(70, 1))).toThrow(RepeatsTooOftenError);
    expect(readPatternSvg(nestedUses(4)).markup).toContain('href="#l3"');
  });
});

describe("elementsUnder", () => {
  it.each([
    ["nested groups and siblings", '<g id="a"><g id="b"><path id="c"/></g><path id="d"/></g><g id="e"/><path id="f"/>'],
    ["a last child deep down, then a sibling high up", '<g id="a"><g id="b"><g id="c"><path id="d"/></g></g></g><rect id="e"/>'],
    ["text between elements", 'x<g id="a">y<path id="b"/>z</g>w<path id="c"/>'],
  ])("lists the root and each element under it once, in document order (%s)", (_label, body) => {
    const root = rootOf(svg(body));
    expect(elementsUnder(root)).toEqual([root, ...Array.from(root.getElementsByTagName("*"))]);
    const group = root.firstElementChild as Element;
    expect(elementsUnder(group)).toEqual([group, ...Array.from(group.getElementsByTagName("*"))]);
  });
});
