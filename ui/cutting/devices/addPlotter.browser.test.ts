// @vitest-environment node
//
// The add-a-plotter wizard and the Linux set-up steps on the cutting test page
// in Debian's Chromium, in both themes at the smallest and the largest
// interface size, with a screenshot of each step in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { openStyledView, screenshotDir as screenshots, startCuttingTestPage, type CuttingTestPage, type OpenedView } from "../testing/testPage";

let testPage: CuttingTestPage;

beforeAll(async () => {
  testPage = await startCuttingTestPage();
  await mkdir(screenshots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

function openView(view: string, theme: "dark" | "light", uiSize: string): Promise<OpenedView> {
  return openStyledView(testPage, view, theme, uiSize, 900);
}

/** Elements that stick out of the dialog sideways, or overlap a sibling in the wizard's rows. */
async function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const dialog = document.querySelector(".dlg")!.getBoundingClientRect();
    for (const e of document.querySelectorAll(".dlg *")) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (r.left < dialog.left - 0.5 || r.right > dialog.right + 0.5) out.push(`${e.tagName}.${e.className} sticks out: ${r.left}..${r.right}`);
    }
    for (const row of document.querySelectorAll(".wizard__port")) {
      const [text, button] = [...row.children].map((c) => c.getBoundingClientRect());
      if (text && button && text.right > button.left + 0.5) out.push(`a port's text runs under its button: ${row.textContent}`);
    }
    return out;
  });
}

/** A screenshot of the page and, when the dialog's body scrolls, one more scrolled to its end. */
async function shoot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: join(screenshots, `${name}.png`) });
  const scrolled = await page.evaluate(() => {
    const body = document.querySelector(".dlg__body")!;
    if (body.scrollHeight <= body.clientHeight) return false;
    body.scrollTop = body.scrollHeight;
    return true;
  });
  if (scrolled) await page.screenshot({ path: join(screenshots, `${name}-end.png`) });
  await page.evaluate(() => {
    document.querySelector(".dlg__body")!.scrollTop = 0;
  });
}

const sizes = [
  ["dark", "small"],
  ["light", "small"],
  ["dark", "huge"],
  ["light", "huge"],
] as const;

describe("the add-a-plotter wizard on the cutting test page", { timeout: 60_000 }, () => {
  it.each(sizes)("goes found → plain → network and adds a cutter, in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("add-plotter", theme, uiSize);
    const shot = (step: string) => shoot(page, `add-plotter-${theme}-${uiSize}-${step}`);
    expect(await page.getAttribute("html", "data-theme")).toBe(theme);

    expect(await page.textContent(".wizard__heading")).toBe(translate("This is what is plugged in"));
    expect(await layoutFaults(page)).toEqual([]);
    await shot("1-found");

    await page.click("[data-testid=wizard-different]");
    expect(await page.textContent(".wizard__heading")).toBe(translate("Ports on this computer"));
    expect(await page.locator("[data-testid=plain-port]").count()).toBe(2);
    expect(await page.textContent("[data-testid=plain-show-all]")).toBe(translate("Show every port ({n})", { n: 3 }));
    expect(await layoutFaults(page)).toEqual([]);
    await shot("2-plain");

    await page.click("[data-testid=setup-steps-open]");
    await page.waitForSelector("[data-testid=setup-steps-list]");
    expect(await layoutFaults(page)).toEqual([]);
    await shot("3-plain-steps");

    await page.click("[data-testid=plain-show-all]");
    const fileRow = page.locator("[data-testid=plain-port]").nth(2);
    expect(await fileRow.textContent()).toContain(translate(" — this queue writes to a file, so no film would move"));
    expect(await fileRow.locator("button").isDisabled()).toBe(true);

    await page.click("[data-testid=wizard-maker]");
    await page.fill("[data-testid=maker-search]", "FC9000");
    await page.click("[data-testid=maker-graphtec]");
    expect(await page.textContent(".wizard__heading")).toBe(translate("{maker}: which port is it on?", { maker: "Graphtec" }));
    expect(await layoutFaults(page)).toEqual([]);
    await shot("4-maker");
    await page.click("[data-testid=wizard-back]");
    await page.click("[data-testid=wizard-back]");

    await page.click("[data-testid=wizard-network]");
    expect(await page.isDisabled("[data-testid=tcp-add]")).toBe(true);
    await page.fill("[data-testid=tcp-host]", " 10.0.0.5 ");
    expect(await page.isDisabled("[data-testid=tcp-add]")).toBe(false);
    expect(await layoutFaults(page)).toEqual([]);
    await shot("5-network");
    await page.click("[data-testid=tcp-add]");
    expect(JSON.parse((await page.textContent("[data-testid=view-added]")) ?? "")).toEqual([
      ["generic-hpgl", { kind: "tcp", host: "10.0.0.5", port: 9100 }],
    ]);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it.each(sizes)("shows the Linux steps open in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("setup-steps", theme, uiSize);
    await page.waitForSelector("[data-testid=setup-steps-list]");
    expect(await page.textContent(".setup-steps__heading")).toBe(translate("Install the plotter in Linux first"));
    expect(await page.locator("[data-testid=setup-steps-list] li").count()).toBe(8);
    expect(await page.textContent("[data-testid=setup-steps-name]")).toBe(translate("Name it “ZEFT-{example}”", { example: "Graphtec-CE6000" }));
    expect(await layoutFaults(page)).toEqual([]);
    await shoot(page, `setup-steps-linux-${theme}-${uiSize}`);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
