// The cutting test page for browser tests: built, served and opened in Chromium.
import type { Page } from "playwright-core";
import { startTestPage, type TestPage } from "../../foundation/testing/browserPage";

export { chromiumPath, screenshotDir } from "../../foundation/testing/browserPage";
export type CuttingTestPage = TestPage;

export function startCuttingTestPage(): Promise<CuttingTestPage> {
  return startTestPage("cutting/testing/page.html");
}

/** A view opened by `openStyledView`, with the page's uncaught errors as they come. */
export interface OpenedView {
  page: Page;
  errors: string[];
}

/** Opens `view` 1280 px wide in the stored theme and interface size, and waits until the view is up. */
export async function openStyledView(
  testPage: CuttingTestPage,
  view: string,
  theme: "dark" | "light",
  uiSize: string,
  height = 900,
): Promise<OpenedView> {
  const stored = { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } };
  const page = await testPage.open(
    view,
    (entries: Array<[string, string]>) => {
      for (const [k, v] of entries) localStorage.setItem(k, v);
    },
    Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
    { viewport: { width: 1280, height } },
  );
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.waitForSelector(`body[data-view="${view}"]`);
  return { page, errors };
}

/** Elements that stick out of the dialog sideways. */
export async function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const dialog = document.querySelector(".dlg")!.getBoundingClientRect();
    for (const e of document.querySelectorAll(".dlg *")) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (r.left < dialog.left - 0.5 || r.right > dialog.right + 0.5) out.push(`${e.tagName}.${e.className} sticks out: ${r.left}..${r.right}`);
    }
    return out;
  });
}
