// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { openEngine } from "../../editor/testing/fixtures";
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

  const leftOutText = (n: number) => shown("Left out {n} element(s) this reader could not use: {names}.", { n, names: "text" });
  it.each([
    ["live text", `<svg ${ns}><text>A</text><path d="M0 0L1 0"/></svg>`, [leftOutText(1), shown(textNote)]],
    ["an image", `<svg ${ns}><image href="#x"/><line x2="1"/></svg>`, [shown(imageNote)]],
    ["both, text first", `<svg ${ns}><image/><text>A</text><text>B</text><polygon points="0 0 1 1"/></svg>`, [leftOutText(2), shown(textNote), shown(imageNote)]],
    ["neither", `<svg ${ns}><ellipse rx="1" ry="2"/><polyline points="0 0 1 1"/></svg>`, []],
  ])("notes for %s", (_label, text, notes) => {
    expect(readSvgImport(text).notes).toEqual(notes);
  });
});

describe("readSvgImport leaves live text out of the document", () => {
  // Five panels in one group, a title beside them: 1090 × 470 mm drawn, the text below it.
  const panel = (k: number) => `<path d="M${k * 220} 0h210v470h-210z" stroke="#000" fill="none"/>`;
  const kit =
    `<svg ${ns} width="1200mm" height="700mm" viewBox="0 0 1200 700">` +
    `<g id="panels">${[0, 1, 2, 3, 4].map(panel).join("")}</g>` +
    `<g id="caption"><text x="0" y="505" font-size="40">FRONT KIT 2024</text></g>` +
    `<text x="600" y="560">ZEFT</text>` +
    `</svg>`;

  it("takes the text out, names it, and keeps every drawn panel", () => {
    const drawing = readSvgImport(kit);
    const doc = new DOMParser().parseFromString(drawing.markup, "image/svg+xml");
    expect(doc.getElementsByTagName("text").length).toBe(0);
    // The group that held only text goes with it; the panels' group stays whole.
    expect(doc.getElementById("caption")).toBeNull();
    expect(doc.getElementById("panels")?.children.length).toBe(5);
    expect(drawing.contours).toBe(5);
    expect(drawing.notes[0]).toBe(shown("Left out {n} element(s) this reader could not use: {names}.", { n: 2, names: "text" }));
  });

  it("opens as five parts whose bounds are the panels' alone", async () => {
    const engine = await openEngine(readSvgImport(kit).markup);
    const parts = engine.items();
    expect(parts).toHaveLength(5);
    const mm = 25.4 / engine.unitsPerInch;
    const left = Math.min(...parts.map((p) => p.bounds.left));
    const right = Math.max(...parts.map((p) => p.bounds.right));
    const top = Math.min(...parts.map((p) => p.bounds.top));
    const bottom = Math.max(...parts.map((p) => p.bounds.bottom));
    expect(Math.round((right - left) * mm)).toBe(1090);
    expect(Math.round((bottom - top) * mm)).toBe(470);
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
    const text = `<svg ${ns}><desc>é</desc><rect width="1" height="1"/></svg>`;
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

describe("readSvgImport leaves out what the scene library cannot read", () => {
  const leftOut = "Left out {n} element(s) this reader could not use: {names}.";
  const read = (body: string) => readSvgImport(`<svg ${ns} xmlns:xlink="http://www.w3.org/1999/xlink">${body}</svg>`);
  const keep = '<rect id="keep" width="4" height="4"/>';

  it.each([
    ["a use of a missing element", '<use xlink:href="#nowhere"/>', "use"],
    ["a use of its own group", '<g id="self"><use xlink:href="#self"/></g>', "use"],
    ["two uses of each other", '<defs><g id="p"><use id="u1" xlink:href="#q"/></g><g id="q"><use xlink:href="#p"/></g></defs><use xlink:href="#p"/>', "use"],
    ["a polygon without points", "<polygon/>", "polygon"],
    ["a path that starts with an arc", '<path d="A5 5 0 0 1 10 10"/>', "path"],
  ])("%s", (_label, bad, name) => {
    const drawing = read(keep + bad);
    expect(drawing.notes).toEqual([shown(leftOut, { n: 1, names: name })]);
    const doc = new DOMParser().parseFromString(drawing.markup, "image/svg+xml");
    expect(doc.getElementById("keep")).not.toBeNull();
    expect(drawing.contours).toBe(1);
  });

  it.each([
    ["a gradient of one stop", '<linearGradient id="g"><stop offset="0"/></linearGradient>'],
    ["something that is not a gradient", '<g id="g"/>'],
    ["nothing", ""],
  ])("drops fill naming %s and keeps the shape's outline", (_label, defs) => {
    const drawing = read(`<defs>${defs}</defs><rect id="r" width="4" height="4" fill="url(#g)" stroke="url(#g)"/>`);
    const rect = new DOMParser().parseFromString(drawing.markup, "image/svg+xml").getElementById("r");
    expect([rect?.getAttribute("fill"), rect?.getAttribute("stroke")]).toEqual(["none", "#000000"]);
    expect(drawing.contours).toBe(1);
  });

  it("keeps a gradient of two stops and drops a clip path inside its own clip", () => {
    const drawing = read(
      '<defs><linearGradient id="g"><stop offset="0"/><stop offset="1"/></linearGradient></defs>' +
        '<clipPath id="c"><rect id="inner" width="2" height="2" clip-path="url(#c)"/></clipPath><rect id="r" width="4" height="4" fill="url(#g)" clip-path="url(#c)"/>',
    );
    const doc = new DOMParser().parseFromString(drawing.markup, "image/svg+xml");
    expect(doc.getElementById("r")?.getAttribute("fill")).toBe("url(#g)");
    expect(doc.getElementById("r")?.getAttribute("clip-path")).toBe("url(#c)");
    expect(doc.getElementById("inner")?.hasAttribute("clip-path")).toBe(false);
  });

  it("counts what is drawn: shapes placed by use of a symbol, not those in defs, symbols or clip paths", () => {
    const drawing = read(
      '<defs><path id="unused" d="M0 0h1"/><symbol id="s"><path d="M0 0h1"/><path d="M0 1h1"/></symbol></defs>' +
        '<clipPath id="c"><rect width="9" height="9"/></clipPath>' +
        '<use xlink:href="#s"/><use xlink:href="#s" x="5"/><rect width="2" height="2" clip-path="url(#c)"/>',
    );
    expect(drawing.contours).toBe(5);
  });

  const stops = '<stop offset="0"/><stop offset="1"/>';
  it.each([
    ["a gradient naming itself", `<linearGradient id="g" xlink:href="#g">${stops}</linearGradient>`, "linearGradient", "url(#g)"],
    ["two gradients naming each other", `<linearGradient id="g" href="#b"/><radialGradient id="b" xlink:href="#g">${stops}</radialGradient>`, "radialGradient", "url(#g)"],
    [
      "three gradients in a ring",
      `<linearGradient id="g" href="#b">${stops}</linearGradient><linearGradient id="b" href="#c"/><radialGradient id="c" href="#g"/>`,
      "linearGradient",
      "url(#g)",
    ],
    ["a gradient naming a shape", '<linearGradient id="g" href="#keep"/>', "linearGradient", "none"],
    ["two patterns naming each other", '<pattern id="p" href="#q" width="2" height="2"><rect width="1" height="1"/></pattern><pattern id="q" href="#p"/>', "pattern", "none"],
  ])("%s: the reference the scene library would follow for ever is dropped and named, and the file still opens", async (_label, defs, name, fill) => {
    const drawing = read(`<defs>${defs}</defs><rect id="keep" width="4" height="4" fill="url(#${defs.includes("pattern") ? "p" : "g"})"/>`);
    expect(drawing.notes).toEqual([shown(leftOut, { n: 1, names: name })]);
    const doc = new DOMParser().parseFromString(drawing.markup, "image/svg+xml");
    expect(doc.getElementById("keep")?.getAttribute("fill")).toBe(fill);
    const engine = await openEngine(drawing.markup);
    expect(engine.items().map((item) => item.bounds.width)).toEqual([4]);
  });

  it.each([
    ["one stop", '<linearGradient id="g"><stop offset="0"/></linearGradient>'],
    ["no stop, unused", '<radialGradient id="other"/>'],
    ["no stop, naming one of one stop", '<linearGradient id="g" href="#one"/><linearGradient id="one"><stop offset="0"/></linearGradient>'],
  ])("a gradient of %s is left out, and the file still opens", async (_label, defs) => {
    const drawing = read(`<defs>${defs}</defs><rect id="keep" width="4" height="4" fill="url(#g)"/>`);
    const doc = new DOMParser().parseFromString(drawing.markup, "image/svg+xml");
    expect(Array.from(doc.getElementsByTagName("stop"))).toEqual([]);
    expect(drawing.notes).toHaveLength(1);
    const engine = await openEngine(drawing.markup);
    expect(engine.items().map((item) => item.bounds.width)).toEqual([4]);
  });

  it("a gradient naming a gradient that carries the stops keeps its reference", () => {
    const drawing = read(`<defs><linearGradient id="g" href="#b"/><linearGradient id="b">${stops}</linearGradient></defs><rect width="4" height="4" fill="url(#g)"/>`);
    expect(drawing.notes).toEqual([]);
    expect(drawing.markup).toContain('href="#b"');
  });

  it("drops paths with no path data without a word (cairo's blank glyphs), and still names a path that draws what it cannot read", () => {
    const glyphs =
      '<defs><g><symbol overflow="visible" id="glyph0-0"><path style="stroke:none;" d=""/></symbol>' +
      '<symbol overflow="visible" id="glyph0-1"><path style="stroke:none;" d="M1 0L1 5L2 5L2 0Z"/></symbol></g></defs>' +
      '<g><use xlink:href="#glyph0-0" x="10" y="20"/><use xlink:href="#glyph0-1" x="14" y="20"/></g><path d=""/><path d="  "/><path/>';
    const quiet = read(keep + glyphs);
    expect(quiet.notes).toEqual([]);
    expect(quiet.contours).toBe(2);
    expect(quiet.markup).not.toMatch(/d="\s*"/);
    expect(read(keep + glyphs + '<path d="A5 5 0 0 1 10 10"/>').notes).toEqual([shown(leftOut, { n: 1, names: "path" })]);
  });

  it("a file of only unusable elements is refused as drawing nothing", () => {
    expectRefusal(() => read('<polygon/><use xlink:href="#x"/>'), "This SVG draws nothing.", "It parsed, but carries no paths or shapes.");
  });
});

describe("readSvgImport says what the drawing shows clipped", () => {
  const clipNote =
    "{n} clipping path(s) or mask(s) were ignored — the shapes come in whole. Trim them in the editor if the file meant them cut smaller.";
  const read = (body: string) => readSvgImport(`<svg ${ns} xmlns:xlink="http://www.w3.org/1999/xlink">${body}</svg>`);
  const defs =
    '<defs><clipPath id="c"><rect width="5" height="5"/></clipPath><clipPath id="Round"><circle r="3"/></clipPath>' +
    '<mask id="m"><rect width="9" height="9" fill="#fff"/></mask><g id="clippedMark"><path d="M0 0h9" clip-path="url(#c)"/></g></defs>';

  it.each([
    ["a shape clipped by a clip path", '<rect width="9" height="9" clip-path="url(#c)"/>', 1],
    ["a group under a mask", '<g mask="url(#m)"><rect width="9" height="9"/><circle r="4"/></g>', 1],
    ["a clip path named in the style, its id in capitals", '<rect width="9" height="9" style="fill:none;clip-path:url(#Round)"/>', 1],
    ["two shapes through the same clip path, and one through a mask", '<rect width="9" height="9" clip-path="url(#c)"/><rect x="9" width="9" height="9" clip-path="url(#c)"/><path d="M0 0h5" mask="url(#m)"/>', 2],
    ["a clip of the element's own shape", '<rect width="9" height="9" style="clip-path: inset(2px)"/>', 1],
    ["a use placing a clipped definition", '<use xlink:href="#clippedMark"/>', 1],
    ["clip paths defined but not used", '<rect width="9" height="9"/>', 0],
    ["a clip of none", '<rect width="9" height="9" clip-path="none"/>', 0],
  ])("%s", (_label, body, n) => {
    const drawing = read(defs + body);
    expect(drawing.notes).toEqual(n === 0 ? [] : [shown(clipNote, { n })]);
  });
});

describe("readSvgImport counts only what is shown", () => {
  const nothing = ["This SVG draws nothing.", "It parsed, but carries no paths or shapes."] as const;
  const read = (body: string) => readSvgImport(`<svg ${ns} width="2in" height="2in" viewBox="0 0 20 20">${body}</svg>`);

  it.each([
    ["visibility hidden", '<rect width="9" height="9" visibility="hidden"/>'],
    ["display none", '<path d="M0 0h9" display="none"/>'],
    ["a group hidden in its style", '<g style="display:none"><rect width="9" height="9"/><circle r="2"/></g>'],
    ["a group hidden, its shape inheriting it", '<g visibility="hidden"><ellipse rx="3" ry="2"/></g>'],
  ])("refuses a file whose only shapes are hidden: %s", (_label, body) => {
    expectRefusal(() => read(body), ...nothing);
  });

  it("counts a shape shown again inside a hidden group, and not the hidden ones beside it", () => {
    const drawing = read('<g visibility="hidden"><rect width="9" height="9"/><rect width="5" height="5" visibility="visible"/></g><line x2="5" display="none"/>');
    expect(drawing.contours).toBe(1);
  });
});
