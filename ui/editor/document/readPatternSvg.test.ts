// @vitest-environment node
import paper from "paper";
import { describe, expect, it } from "vitest";
import { readPatternSvg } from "./readPatternSvg";

const ns = 'xmlns="http://www.w3.org/2000/svg"';
const svg = (attrs: string, body = '<path d="M0 0L10 10"/>', before = "") => `${before}<svg ${ns} ${attrs}>${body}</svg>`;

// Outside a browser the reader parses with the scene library's document; the tests read its output the same way.
function parse(markup: string): Document {
  const view = (paper as unknown as { document: Document }).document.defaultView as unknown as { DOMParser: typeof DOMParser };
  return new view.DOMParser().parseFromString(markup, "image/svg+xml");
}

describe("units per inch", () => {
  const table: Array<[string, string, number, boolean]> = [
    ["10 in over a viewBox 960 wide", svg('width="10in" height="5in" viewBox="0 0 960 480"'), 96, false],
    ["254 mm over a viewBox 1000 wide", svg('width="254mm" height="100mm" viewBox="0,0,1000,400"'), 100, false],
    ["unit names ignore case", svg('width="2IN" viewBox="0 0 144 10"'), 72, false],
    ["no width", svg('viewBox="0 0 960 480"'), 96, false],
    ["a percentage width", svg('width="100%" viewBox="0 0 960 480"'), 96, false],
    ["SignLab's generator comment", svg('viewBox="0 0 10 10"', undefined, "<!-- Generator: SIGNLAB -->"), 90, false],
    ["the comment in any case and spacing", svg("", undefined, "<!--generator:signlab -->"), 90, false],
    ["the comment does not beat a usable page width", svg('width="1in" viewBox="0 0 100 100"', undefined, "<!-- Generator: SIGNLAB -->"), 100, false],
    ["our marker alone", svg('data-zeft-units-per-inch="72"'), 72, true],
    ["our marker beside a usable viewBox", svg('width="10in" viewBox="0 0 960 480" data-zeft-units-per-inch="72"'), 72, true],
    ["a marker of 0 is not ours", svg('data-zeft-units-per-inch="0"'), 96, false],
    ["a marker that is no number is not ours", svg('data-zeft-units-per-inch="wide"'), 96, false],
    ["a vanishing page under a huge viewBox", svg('width="0.0000000001in" viewBox="0 0 1e308 10"'), 96, false],
    ["a viewBox too small to divide", svg('width="2in" viewBox="0 0 5e-324 10"'), 96, false],
    ["an unknown unit", svg('width="10ft" viewBox="0 0 960 480"'), 96, false],
    ["a viewBox of three numbers", svg('width="10in" viewBox="0 0 960"'), 96, false],
  ];
  it.each(table)("%s", (_name, text, unitsPerInch, writtenByUs) => {
    const read = readPatternSvg(text);
    expect(read.unitsPerInch).toBe(unitsPerInch);
    expect(read.writtenByUs).toBe(writtenByUs);
  });

  it("reports the page in inches and the viewBox origin", () => {
    const read = readPatternSvg(svg('width="254mm" height="72pt" viewBox="-5 7.5 1000 96"'));
    expect(read.pageWidthIn).toBeCloseTo(10, 12);
    expect(read.pageHeightIn).toBeCloseTo(1, 12);
    expect([read.originX, read.originY]).toEqual([-5, 7.5]);
  });

  it.each([
    ["a root that is not svg", `<html ${ns}><path d="M0 0"/></html>`],
    ["broken XML", `<svg ${ns}><path d="M0 0"></svg>`],
    ["plain text", "not a drawing at all"],
  ])("%s is not a valid SVG file", (_name, text) => {
    expect(() => readPatternSvg(text)).toThrow("Not a valid SVG file");
  });
});

describe("pre-processing", () => {
  const attr = (markup: string, selector: string, name: string) => parse(markup).querySelector(selector)?.getAttribute(name) ?? null;

  it.each([
    ['<rect id="r" width="9" height="9" rx="5"/>', "ry", "5"],
    ['<rect id="r" width="9" height="9" ry=" 4 "/>', "rx", "4"],
    ['<rect id="r" width="9" height="9" rx="auto"/>', "ry", null],
    ['<rect id="r" width="9" height="9" rx="5" ry="auto"/>', "ry", "5"],
  ])("%s gets %s = %s", (body, name, value) => {
    expect(attr(readPatternSvg(svg("", body)).markup, "#r", name)).toBe(value);
  });

  const twoSubpaths = 'd="M0 0h10v10h-10z M2 2h2v2h-2z"';
  it.each([
    ["a two-subpath path", `<path id="p" ${twoSubpaths}/>`, "evenodd"],
    ["one subpath", '<path id="p" d="M0 0h10v10z"/>', null],
    ["inside a group whose style sets non-zero", `<g style="stroke:red; fill-rule: nonzero"><path id="p" ${twoSubpaths}/></g>`, null],
    ["inside a group with fill-rule inherit", `<g fill-rule="inherit"><path id="p" ${twoSubpaths}/></g>`, "evenodd"],
    ["inside a group whose style says inherit", `<g style="fill-rule:inherit"><path id="p" ${twoSubpaths}/></g>`, "evenodd"],
    ["with its own rule", `<path id="p" fill-rule="nonzero" ${twoSubpaths}/>`, "nonzero"],
  ])("%s → fill-rule %s", (_name, body, rule) => {
    expect(attr(readPatternSvg(svg("", body)).markup, "#p", "fill-rule")).toBe(rule);
  });

  it("takes width and height off the root and keeps the rest", () => {
    const root = parse(readPatternSvg(svg('width="10in" height="5in" viewBox="0 0 960 480"')).markup).documentElement;
    expect(root.hasAttribute("width")).toBe(false);
    expect(root.hasAttribute("height")).toBe(false);
    expect(root.getAttribute("viewBox")).toBe("0 0 960 480");
  });
});

describe("percentage lengths", () => {
  const attrs = (markup: string, selector: string, names: string[]) => {
    const el = parse(markup).querySelector(selector);
    return names.map((name) => el?.getAttribute(name) ?? null);
  };

  it.each([
    ["the viewBox", 'viewBox="0 0 200 100"', '<rect id="s" x="10%" y="10%" width="80%" height="50%"/>', ["x", "y", "width", "height"], ["20", "10", "160", "50"]],
    ["the root's size without a viewBox", 'width="2in" height="1in"', '<rect id="s" width="50%" height="50%"/>', ["width", "height"], ["96", "48"]],
    ["a circle's radius: the viewport's diagonal over √2", 'viewBox="0 0 300 400"', '<circle id="s" cx="50%" cy="50%" r="10%"/>', ["cx", "cy", "r"], ["150", "200", String((Math.hypot(300, 400) / Math.SQRT2) * 0.1)]],
    ["a line", 'viewBox="0 0 200 100"', '<line id="s" x1="0%" y1="100%" x2="100%" y2="0"/>', ["x1", "y1", "x2", "y2"], ["0", "100", "200", "0"]],
    ["an inner svg's viewBox", 'viewBox="0 0 200 100"', '<svg width="50%" height="100%" viewBox="0 0 10 10"><rect id="s" width="50%" height="20%"/></svg>', ["width", "height"], ["5", "2"]],
    ["an inner svg's own place, a percentage: it becomes a group there", 'viewBox="0 0 200 100"', '<svg id="s" x="10%" width="50%" height="100%"><rect width="50%" height="20%"/></svg>', ["transform", "width", "x"], ["matrix(1 0 0 1 20 0)", null, null]],
    ["nothing when the file gives no viewport", "", '<rect id="s" width="80%" height="9"/>', ["width", "height"], ["80%", "9"]],
  ])("resolve against %s", (_name, rootAttrs, body, names, values) => {
    expect(attrs(readPatternSvg(svg(rootAttrs, body)).markup, "#s", names)).toEqual(values);
  });

  it("an inner svg sized in percent gives its children that size", () => {
    const markup = readPatternSvg(svg('viewBox="0 0 200 100"', '<svg width="50%" height="100%"><rect id="s" width="50%" height="20%"/></svg>')).markup;
    expect(attrs(markup, "#s", ["width", "height"])).toEqual(["50", "20"]);
  });
});
