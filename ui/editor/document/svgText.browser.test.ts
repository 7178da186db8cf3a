// @vitest-environment node
//
// Parsing a pattern file with its long path data taken out and set back, in
// Debian's Chromium: the document is the browser parser's own for the whole
// text, on the same texts as the unit test (the damaged ones too) and on kits.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { carKit } from "../testing/carKit";
import { damagedKitTexts, svgTextCases } from "../testing/svgTextCases";

let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("editor/testing/canvasPage.html");
}, 600_000);

afterAll(async () => {
  await testPage?.close();
});

describe("a pattern file's text parsed in the browser with its long path data taken out", () => {
  it("is the browser parser's document for every text", async () => {
    const page = await testPage.open("bench-svg");
    const texts: Array<[string, string]> = [
      ...svgTextCases.map(([name, text]): [string, string] => [name, text]),
      ["a kit", carKit(5, 40, 8000).text],
      ["a kit at 72 units per inch", carKit(6, 10, 3000, 72).text],
      ...damagedKitTexts(400).map((text, n): [string, string] => [`damaged kit ${n}: ${text}`, text]),
    ];
    const differing = await page.evaluate((cases) => {
      const { parseSvgText } = (window as unknown as { __svgText: { parseSvgText(parser: DOMParser, text: string): Document } }).__svgText;
      const outcome = (parse: () => Document): string => {
        try {
          const doc = parse();
          return doc.getElementsByTagName("parsererror").length > 0 ? "parse error" : new XMLSerializer().serializeToString(doc);
        } catch (e) {
          return `threw ${String(e)}`;
        }
      };
      return cases
        .filter(([, text]) => outcome(() => parseSvgText(new DOMParser(), text)) !== outcome(() => new DOMParser().parseFromString(text, "image/svg+xml")))
        .map(([name]) => name);
    }, texts);
    expect(differing).toEqual([]);
    await page.context().close();
  }, 120_000);
});
