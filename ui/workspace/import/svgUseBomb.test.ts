// An SVG whose groups use each other, each level twice: the import refuses it
// by the file's name before anything is drawn, while a modest one still reads.
import { describe, expect, it } from "vitest";
import { importFile } from "./importFile";
import { expectRefusal } from "./testing/importTexts";

function nestedUses(depth: number): Uint8Array {
  const levels = [`<g id="l0"><path d="M0 0L1 1"/></g>`];
  for (let k = 1; k <= depth; k++) levels.push(`<g id="l${k}"><use href="#l${k - 1}"/><use href="#l${k - 1}"/></g>`);
  const text = `<svg xmlns="http://www.w3.org/2000/svg" width="1in" height="1in" viewBox="0 0 96 96"><defs>${levels.join("")}</defs><use href="#l${depth}"/></svg>`;
  return new TextEncoder().encode(text);
}

describe("SVG import of nested references", () => {
  it.each([18, 24, 60])("depth %i is refused by the file's name, quickly", (depth) => {
    const started = performance.now();
    expectRefusal(
      () => importFile(nestedUses(depth), "bomb.svg"),
      "{file} repeats its drawing too often to open (more than 200,000 shapes).",
      "",
      { file: "bomb.svg" },
    );
    expect(performance.now() - started).toBeLessThan(5000);
  });

  it("depth 8 reads, counting the 256 shapes it draws", () => {
    const drawing = importFile(nestedUses(8), "fine.svg");
    expect(drawing.format).toBe("SVG");
    expect(drawing.contours).toBe(2 ** 8);
  });
});
