// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { importFile } from "./importFile";
import { readSvgImport } from "./svgImport";
import { expectRefusal, shown } from "./testing/importTexts";

const ns = 'xmlns="http://www.w3.org/2000/svg"';
const textNote =
  "This file carries live text. A cutter needs outlines — convert text to curves in the drawing program, or it may cut nothing or the wrong shape.";
const imageNote = "Bitmap images in the file are ignored — only outlines can be cut.";

describe("readSvgImport", () => {
  it("a root prefixed and declared on its prefix imports as plain SVG", () => {
    const text =
      '<?xml version="1.0"?>\n<s:svg xmlns:s="http://www.w3.org/2000/svg" width="2in" height="1in">' +
      '<s:g><s:rect width="5" height="5"/><s:path d="M0 0L1 1"/></s:g></s:svg>';
    const drawing = readSvgImport(text);
    expect(drawing.format).toBe("SVG");
    expect(drawing.contours).toBe(2);
    const doc = new DOMParser().parseFromString(drawing.markup, "image/svg+xml");
    expect(doc.documentElement.localName).toBe("svg");
    expect(doc.documentElement.prefix).toBeNull();
    expect(doc.documentElement.namespaceURI).toBe("http://www.w3.org/2000/svg");
    expect(drawing.markup).not.toMatch(/s:/);
  });

  it("a prefixed root beside a plain xmlns loses the prefixed declaration", () => {
    const text = `<x:svg ${ns} xmlns:x="http://www.w3.org/2000/svg"><x:circle r="1"/></x:svg>`;
    const drawing = readSvgImport(text);
    expect(drawing.markup).not.toContain("xmlns:x");
    expect(drawing.contours).toBe(1);
  });

  it.each([
    ["no svg element", "<html><body/></html>", "This file is not an SVG.", "It has no <svg> element, so there is nothing to read."],
    ["text only", `<svg ${ns}><text>Hi</text></svg>`, "This SVG draws nothing.", "It parsed, but carries no paths or shapes."],
    [
      "shapes only inside a foreignObject",
      `<svg ${ns}><foreignObject><svg><rect width="1" height="1"/></svg></foreignObject></svg>`,
      "This SVG draws nothing.",
      "It parsed, but carries no paths or shapes.",
    ],
  ])("refuses %s", (_label, text, message, detail) => {
    expectRefusal(() => readSvgImport(text), message, detail);
  });

  it.each([
    ["live text", `<svg ${ns}><text>A</text><path d="M0 0L1 0"/></svg>`, [textNote]],
    ["an image", `<svg ${ns}><image href="#x"/><line x2="1"/></svg>`, [imageNote]],
    ["both, text first", `<svg ${ns}><image/><text>A</text><polygon points="0 0 1 1"/></svg>`, [textNote, imageNote]],
    ["neither", `<svg ${ns}><ellipse rx="1" ry="2"/><polyline points="0 0 1 1"/></svg>`, []],
  ])("notes for %s", (_label, text, notes) => {
    expect(readSvgImport(text).notes).toEqual(notes.map((n) => shown(n)));
  });
});

describe("readSvgImport takes out active content", () => {
  const hostile =
    `<svg ${ns} xmlns:xlink="http://www.w3.org/1999/xlink" onload="alert(1)">` +
    "<script>fetch('x')</script>" +
    '<foreignObject><div xmlns="http://www.w3.org/1999/xhtml">hi</div></foreignObject>' +
    '<a href="https://example.com/x"><rect width="4" height="4" ONCLICK="go()"/></a>' +
    '<use xlink:href="javascript:alert(1)"/>' +
    '<use xlink:href="#a"/><path id="a" d="M0 0L2 2"/>' +
    "</svg>";

  it("drops scripts, foreign objects, event attributes and outside links, keeps in-file links", () => {
    const drawing = readSvgImport(hostile);
    const doc = new DOMParser().parseFromString(drawing.markup, "image/svg+xml");
    expect(doc.getElementsByTagName("script").length).toBe(0);
    expect(doc.getElementsByTagName("foreignObject").length).toBe(0);
    const attributes = Array.from(doc.getElementsByTagName("*")).flatMap((el) =>
      Array.from(el.attributes).map((a) => [a.name, a.value] as const),
    );
    expect(attributes.filter(([name]) => /^on/i.test(name))).toEqual([]);
    expect(attributes.filter(([name]) => /href$/.test(name))).toEqual([["xlink:href", "#a"]]);
    expect(drawing.markup).not.toMatch(/alert|fetch|example\.com/);
    expect(drawing.contours).toBe(2);
  });

  it("passes a text that does not parse on unchanged", () => {
    const broken = `<svg ${ns} onload="x()"><path d="M0 0L1 1"><script>a()</svg>`;
    const drawing = readSvgImport(broken);
    expect(drawing.markup).toBe(broken);
    expect(drawing.contours).toBe(1);
  });
});

describe("importFile for SVG", () => {
  it("decodes UTF-16 and UTF-8 text before reading", () => {
    const text = `<svg ${ns}><text>é</text><rect width="1" height="1"/></svg>`;
    const le = new Uint8Array(2 + text.length * 2);
    le.set([0xff, 0xfe]);
    for (let k = 0; k < text.length; k++) le[2 + 2 * k] = text.charCodeAt(k);
    const utf8 = new TextEncoder().encode(text);
    for (const bytes of [le, utf8]) {
      const drawing = importFile(bytes, "a.svg");
      expect(drawing.markup).toContain("é");
      expect(drawing.contours).toBe(1);
    }
  });
});
