import { describe, expect, it } from "vitest";
import { readPlainDrawing } from "./plainDrawing";

const ns = 'xmlns="http://www.w3.org/2000/svg"';
const path = '<path d="M0 0L10 0" fill="none" stroke="#009846" stroke-width="1"/>';

describe("readPlainDrawing", () => {
  it("reads the root's size, units and viewBox origin as the pattern reader does, and each path's stroke and rule", () => {
    const drawing = readPlainDrawing(
      `<?xml version="1.0"?>\n<svg ${ns} width="2in" height="1in" viewBox="5 6 144 72">\n${path}\n` +
        '<path d="M0 0h5v5zM1 1h2v2z" fill="none" stroke="#ABCDEF" stroke-width=".5"/><path d="M0 0h5v5zm1 1h2v2z" fill="none" fill-rule="nonzero" stroke="#000000" stroke-width="2"/>\n</svg>\n',
    );
    expect(drawing).toEqual({
      unitsPerInch: 72,
      writtenByUs: false,
      pageWidthIn: 2,
      pageHeightIn: 1,
      originX: 5,
      originY: 6,
      paths: [
        { d: "M0 0L10 0", stroke: "#009846", strokeWidth: 1, evenOdd: false },
        { d: "M0 0h5v5zM1 1h2v2z", stroke: "#ABCDEF", strokeWidth: 0.5, evenOdd: true },
        { d: "M0 0h5v5zm1 1h2v2z", stroke: "#000000", strokeWidth: 2, evenOdd: false },
      ],
    });
  });

  it.each([
    ["a group", `<svg ${ns}><g>${path}</g></svg>`],
    ["an id", `<svg ${ns}>${path.replace("<path", '<path id="a"')}</svg>`],
    ["a fill", `<svg ${ns}>${path.replace('fill="none"', 'fill="#000000"')}</svg>`],
    ["a transform", `<svg ${ns}>${path.replace("<path", '<path transform="scale(2)"')}</svg>`],
    ["a style", `<svg ${ns}>${path.replace("<path", '<path style="stroke:red"')}</svg>`],
    ["a named colour", `<svg ${ns}>${path.replace("#009846", "red")}</svg>`],
    ["path data that does not start with a move", `<svg ${ns}>${path.replace("M0 0L10 0", "L10 0")}</svg>`],
    ["an entity", `<svg ${ns}>${path.replace("M0 0L10 0", "M0 0&#76;10 0")}</svg>`],
    ["a comment", `<svg ${ns}>${path}<!-- x --></svg>`],
    ["a marker of ours", `<svg ${ns} data-zeft-units-per-inch="96">${path}</svg>`],
    ["no path", `<svg ${ns}></svg>`],
    ["another namespace", `<svg xmlns="urn:x">${path}</svg>`],
    ["single quotes", `<svg ${ns}>${path.replace(/"/g, "'")}</svg>`],
    ["text after the root", `<svg ${ns}>${path}</svg><svg/>`],
  ])("leaves a drawing with %s to the general reader", (_label, text) => {
    expect(readPlainDrawing(text)).toBeNull();
  });
});
