// @vitest-environment node
//
// Where symbols placed by `use`, inner svg elements and lengths relative to
// the viewport put their shapes: the editor's open against Debian's Chromium
// drawing the same file. Each shape's box is measured from a reference square
// at the origin, since the open moves a foreign drawing as a whole.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "../../foundation/testing/browserPage";
import { openEngine } from "../testing/fixtures";

type Box = [number, number, number, number];

const width = 400;
const height = 300;
const file = (body: string): string =>
  `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">` +
  `<rect id="ref" width="10" height="10"/>${body}</svg>`;

/** Square of side 160 in a symbol whose viewBox is 400 units from -100. */
const bigBox = '<symbol id="sym" viewBox="-100 -100 400 400"><rect x="20" y="20" width="160" height="160"/></symbol>';
const wide = (aspect: string) => `<symbol id="wide" viewBox="0 0 200 100"${aspect}><rect x="10" y="10" width="180" height="80"/></symbol>`;

const cases: [string, string, string[]][] = [
  ["a symbol's viewBox fitted into the viewport (a use without a size)", `${bigBox}<use id="a" xlink:href="#sym"/>`, ["a"]],
  ["a symbol's viewBox fitted into the use's size, at its x and y", `${bigBox}<use id="a" xlink:href="#sym" x="30" y="40" width="100" height="50"/>`, ["a"]],
  ["xMinYMax meet", `${wide(' preserveAspectRatio="xMinYMax meet"')}<use id="a" xlink:href="#wide" x="5" y="5" width="90" height="120"/>`, ["a"]],
  ["none stretches", `${wide(' preserveAspectRatio="none"')}<use id="a" xlink:href="#wide" width="90" height="120"/>`, ["a"]],
  ["xMaxYMid slice", `${wide(' preserveAspectRatio="xMaxYMid slice"')}<use id="a" xlink:href="#wide" x="50" width="90" height="120"/>`, ["a"]],
  ["a use's own transform before its placement", `${bigBox}<use id="a" xlink:href="#sym" transform="translate(10 20) scale(0.5)" x="40" width="200" height="100"/>`, ["a"]],
  ["a symbol without a viewBox moves by x and y only", '<symbol id="plain"><rect x="3" y="4" width="20" height="30"/></symbol><use id="a" xlink:href="#plain" x="50" y="60" width="5" height="5"/>', ["a"]],
  [
    "an inner svg at its x and y, its viewBox fitted into its size",
    '<svg x="50" y="60" width="100" height="80" viewBox="0 0 10 10"><rect id="b" x="1" y="2" width="5" height="5"/></svg>',
    ["b"],
  ],
  [
    "an inner svg of percentages of the viewport around it, inside another",
    '<svg x="10%" y="20" width="50%" height="50%"><svg x="25%" y="10%" width="50%" height="50%" viewBox="-10 -10 20 20" preserveAspectRatio="xMinYMin meet"><circle id="c" r="5"/></svg><rect id="d" x="10%" width="20%" height="10"/></svg>',
    ["c", "d"],
  ],
  ["an inner svg with no viewBox moves its content", '<svg x="70" y="80"><rect id="e" width="20" height="10"/></svg>', ["e"]],
  ["a symbol used inside an inner svg fills that svg", `${bigBox}<svg x="200" y="100" width="100" height="100"><use id="f" xlink:href="#sym"/></svg>`, ["f"]],
  [
    "lengths in vw, vh, vmin and vmax",
    '<rect id="g" x="10vw" y="10vh" width="30vmin" height="20vmax"/><circle id="h" cx="50vw" cy="50vh" r="5vmin"/>',
    ["g", "h"],
  ],
];

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
}, 60_000);
afterAll(async () => {
  await browser?.close();
});

/** The boxes Chromium draws the shapes with these ids in, from the reference square. */
async function chromiumBoxes(text: string, ids: string[]): Promise<Box[]> {
  const page = await browser.newPage({ viewport: { width, height } });
  try {
    await page.setContent(`<!doctype html><html><body style="margin:0">${text}</body></html>`);
    return await page.evaluate((wanted) => {
      const origin = document.getElementById("ref")!.getBoundingClientRect();
      return wanted.map((id) => {
        const r = document.getElementById(id)!.getBoundingClientRect();
        return [r.x - origin.x, r.y - origin.y, r.width, r.height] as [number, number, number, number];
      });
    }, ids);
  } finally {
    await page.close();
  }
}

/** The boxes the editor's open draws the items of these names in, from the reference square. */
async function editorBoxes(text: string, ids: string[]): Promise<Box[]> {
  const engine = await openEngine(text);
  const named = new Map<string, paper.Item>();
  const walk = (item: paper.Item): void => {
    if (item.name && !named.has(item.name)) named.set(item.name, item);
    for (const child of item.children ?? []) walk(child);
  };
  walk(engine.content!);
  const origin = named.get("ref")!.bounds;
  return ids.map((id) => {
    const item = named.get(id);
    if (item === undefined) throw new Error(`the open drew nothing named ${id}`);
    const b = item.bounds;
    return [b.x - origin.x, b.y - origin.y, b.width, b.height];
  });
}

describe("the editor places viewports as Chromium draws them", { timeout: 60_000 }, () => {
  it.each(cases)("%s", async (_label, body, ids) => {
    const text = file(body);
    const expected = await chromiumBoxes(text, ids);
    const drawn = await editorBoxes(text, ids);
    expect(drawn.map((box) => box.map((v) => Math.round(v * 100) / 100))).toEqual(
      expected.map((box) => box.map((v) => expect.closeTo(v, 1))),
    );
  });

  it("the issue's example: a 160-unit square in a symbol of viewBox -100 -100 400 400 used in a 200 × 200 viewport draws at 60, 60, 80 × 80", async () => {
    const text =
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="200" height="200" viewBox="0 0 200 200">' +
      `<rect id="ref" width="10" height="10"/>${bigBox}<use id="a" xlink:href="#sym"/></svg>`;
    expect(await editorBoxes(text, ["a"])).toEqual([[60, 60, 80, 80].map((v) => expect.closeTo(v, 6))]);
  });
});
