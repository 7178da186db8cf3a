// @vitest-environment node
import paper from "paper";
import { describe, expect, it } from "vitest";
import { carKit } from "../testing/carKit";
import { damagedKitTexts, svgTextCases } from "../testing/svgTextCases";
import { parseSvgText, takePathValues } from "./svgText";

// Outside a browser the reader parses with the scene library's document, as here.
const view = (paper as unknown as { document: Document }).document.defaultView as unknown as {
  DOMParser: typeof DOMParser;
  XMLSerializer: typeof XMLSerializer;
};

function outcome(parse: () => Document): string {
  try {
    const doc = parse();
    const failed = doc.getElementsByTagName("parsererror").length > 0;
    return failed ? "parse error" : new view.XMLSerializer().serializeToString(doc);
  } catch (e) {
    return `threw ${String(e)}`;
  }
}

describe("a pattern file's text parsed with its long path data taken out and set back", () => {
  // Each case: the document is the parser's own for the whole text (or both refuse it);
  // the last column is how many values the scan takes out.
  it.each(svgTextCases)("%s", (_, text, taken) => {
    const scanned = takePathValues(text);
    expect(scanned === null ? -1 : scanned.taken.length).toBe(taken);
    expect(outcome(() => parseSvgText(new view.DOMParser(), text))).toBe(outcome(() => new view.DOMParser().parseFromString(text, "image/svg+xml")));
  });

  it("is the parser's document for random damage to a kit's text", () => {
    const problems: string[] = [];
    for (const text of damagedKitTexts(400)) {
      const ours = outcome(() => parseSvgText(new view.DOMParser(), text));
      if (ours !== outcome(() => new view.DOMParser().parseFromString(text, "image/svg+xml"))) problems.push(text);
    }
    expect(problems).toEqual([]);
  }, 60_000);

  it("gives a kit's document with every value", () => {
    const text = carKit(4, 20, 4000).text;
    expect(takePathValues(text)!.taken.length).toBe(20);
    expect(outcome(() => parseSvgText(new view.DOMParser(), text))).toBe(outcome(() => new view.DOMParser().parseFromString(text, "image/svg+xml")));
  });
});
