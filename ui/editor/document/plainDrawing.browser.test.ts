// @vitest-environment node
//
// A drawing of plain paths, as the file importers write it, opens in
// Chromium's engine to the very items the scene library's SVG import makes of
// the same text: the same document saved, item for item the same kinds,
// outlines, styles and transforms. The general way is taken by the same text
// with a comment after its root, which the plain reading does not accept.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { readHpgl } from "../../workspace/import/hpgl";
import { readPostScript } from "../../workspace/import/postScript";
import { readPdf } from "../../workspace/import/pdf";
import { hatchedEps } from "../../workspace/import/testing/hatchedEps";
import { onePage } from "../../workspace/import/testing/pdfFixtures";
import type { EditorEngine } from "../engine/EditorEngine";
import { readPlainDrawing } from "./plainDrawing";

const ns = 'xmlns="http://www.w3.org/2000/svg"';
const drawings: [string, string][] = [
  ["a hatched EPS page", readPostScript(hatchedEps(7, 300).bytes).markup],
  ["an HP-GL file of lines, arcs and a circle", readHpgl("IN;SP1;PU0,0;PD1016,0,1016,508;PU2000,2000;CI300;PU0,3000;PD;AA500,3000,90;").markup],
  ["a PDF page of curves, even-odd fills and rectangles", readPdf(onePage("72 72 m 144 72 l 144 144 l h 100 100 m 120 100 l 120 120 l h f* 200 200 50 30 re S 300 300 m 320 350 380 350 400 300 c S")).markup],
  [
    "paths of several outlines with and without a rule, a viewBox away from the origin, thin strokes",
    `<?xml version="1.0" encoding="UTF-8"?>\n<svg ${ns} width="3in" height="2in" viewBox="-20 -10 288 192">` +
      '<path d="M0 0h50v50h-50zM10 10h20v20h-20z" fill="none" stroke="#123456" stroke-width="0.5"/>\n' +
      '<path d="m60 0 40 0 0 40z m5 5 10 0 0 10z" fill="none" fill-rule="nonzero" stroke="#009846" stroke-width="1"/>' +
      '<path d="M0 100C20 80 40 80 60 100" fill="none" stroke="#000000" stroke-width="2"/></svg>',
  ],
];

let testPage: TestPage;
let page: Page;
beforeAll(async () => {
  testPage = await startTestPage("editor/testing/canvasPage.html");
  page = await testPage.open("canvas");
  await page.waitForFunction(() => (window as unknown as { __engine?: unknown }).__engine, undefined, { timeout: 60_000 });
}, 180_000);
afterAll(async () => {
  await testPage?.close();
});

/** Opens the text in the page's engine and describes what it holds: the saved text and every item below the content. */
async function opened(text: string): Promise<{ saved: string; items: string[] }> {
  return page.evaluate(async (markup) => {
    const engine = (window as unknown as { __engine: EditorEngine }).__engine;
    await engine.open(markup);
    const items: string[] = [];
    const walk = (item: paper.Item, depth: number): void => {
      const style = item.style as unknown as Record<string, unknown>;
      const styleText = ["fillColor", "strokeColor", "strokeWidth", "fillRule", "strokeCap", "strokeJoin", "miterLimit", "dashArray", "dashOffset", "strokeScaling"]
        .map((k) => `${k}=${String((style[k] as { toCSS?: (hex: boolean) => string } | null)?.toCSS?.(true) ?? style[k])}`)
        .join(" ");
      const own =
        item.className === "Path"
          ? ` closed=${(item as paper.Path).closed} ${(item as paper.Path).segments.map((s) => `${s.point.x},${s.point.y},${s.handleIn.x},${s.handleIn.y},${s.handleOut.x},${s.handleOut.y}`).join(";")}`
          : "";
      items.push(`${depth} ${item.className} name=${item.name} applyMatrix=${item.applyMatrix} matrix=${item.matrix.values.join(",")} visible=${item.visible} opacity=${item.opacity} blend=${item.blendMode} clip=${item.clipMask} data=${JSON.stringify(item.data)} ${styleText}${own}`);
      for (const child of item.children ?? []) walk(child, depth + 1);
    };
    walk(engine.content!, 0);
    return { saved: engine.exportSVG(), items };
  }, text);
}

describe("a drawing of plain paths opens as the scene library's import opens it", { timeout: 120_000 }, () => {
  it.each(drawings)("%s", async (_label, markup) => {
    expect(readPlainDrawing(markup)).not.toBeNull();
    const general = await opened(`${markup}<!-- read the general way -->`);
    const plain = await opened(markup);
    expect(plain.items.length).toBeGreaterThan(1);
    expect(plain.items).toEqual(general.items);
    expect(plain.saved).toBe(general.saved);
  });
});
