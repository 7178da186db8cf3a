// @vitest-environment jsdom
//
// The size the import notice gives: the outlines the file draws, not the page it declares.
import { afterEach, describe, expect, it } from "vitest";
import { measureShown } from "../../foundation/shownUnits";
import { setUnits } from "../../foundation/units";
import { importSizeText } from "./importFlow";
import { readSvgImport } from "./svgImport";

const ns = 'xmlns="http://www.w3.org/2000/svg"';

afterEach(() => setUnits("imperial"));

describe("the import notice's size", () => {
  it.each([
    // A 1090 × 470 mm kit on a 1200 × 700 mm page.
    [`<svg ${ns} width="1200mm" height="700mm" viewBox="0 0 1200 700"><path d="M10 20h1090v470h-1090z"/></svg>`, "metric", " — 1090.0 × 470.0 mm"],
    [`<svg ${ns} width="4in" height="4in" viewBox="0 0 384 384"><g transform="translate(10 10)"><rect width="96" height="48"/></g></svg>`, "imperial", " — 1.00 × 0.50 in"],
    // Clipped to a smaller box: the outline is cut whole, so its whole size counts.
    [
      `<svg ${ns} width="10in" height="10in" viewBox="0 0 960 960"><clipPath id="c"><rect width="48" height="48"/></clipPath><rect width="192" height="96" clip-path="url(#c)"/></svg>`,
      "imperial",
      " — 2.00 × 1.00 in",
    ],
  ] as const)("%s in %s → %j", (markup, units, size) => {
    setUnits(units);
    expect(importSizeText(markup)).toBe(measureShown(size));
  });

  it("counts the panels and not the text the import left out", () => {
    setUnits("metric");
    const kit =
      `<svg ${ns} width="1200mm" height="700mm" viewBox="0 0 1200 700">` +
      `<g>${[0, 1, 2, 3, 4].map((k) => `<path d="M${k * 220} 0h210v470h-210z"/>`).join("")}</g><text x="0" y="560" font-size="60">FRONT KIT</text></svg>`;
    expect(importSizeText(readSvgImport(kit).markup)).toBe(measureShown(" — 1090.0 × 470.0 mm"));
  });
});
