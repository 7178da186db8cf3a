// @vitest-environment node
//
// The canvas context menu and the Part Colour dialog in Chromium, in both
// themes at the smallest and the largest interface size: the menu stays
// inside the window and nothing sticks out of the dialog. The Arrange menu
// with each of its submenus open at the largest size: every row whole and
// inside the window.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";

const screenshots = join(screenshotDir, "workspace");
let testPage: TestPage;

beforeAll(async () => {
  mkdirSync(screenshots, { recursive: true });
  testPage = await startTestPage("workspace/shell/testing/dispatchPage.html");
}, 240_000);
afterAll(async () => {
  await testPage?.close();
});

async function open(view: string, theme: "dark" | "light", uiSize: string, viewport = { width: 1280, height: 800 }) {
  const stored = { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } };
  return testPage.open(
    view,
    (entries: Array<[string, string]>) => {
      for (const [k, v] of entries) localStorage.setItem(k, v);
    },
    Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
    { viewport },
  );
}

const looks = [
  ["dark", "small"],
  ["light", "small"],
  ["dark", "huge"],
  ["light", "huge"],
] as const;

describe("the dispatcher's screens", () => {
  it.each(looks)("the context menu keeps 4 px inside the window (%s, %s)", async (theme, uiSize) => {
    const page = await open("context-menu", theme, uiSize);
    await page.screenshot({ path: join(screenshots, `context-menu-${theme}-${uiSize}.png`) });
    const box = await page.evaluate(() => {
      const r = document.querySelector(".ctxmenu")!.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, w: window.innerWidth, h: window.innerHeight };
    });
    expect(box.right).toBeLessThanOrEqual(box.w - 4 + 0.5);
    expect(box.bottom).toBeLessThanOrEqual(box.h - 4 + 0.5);
    expect(box.left).toBeGreaterThanOrEqual(4 - 0.5);
    expect(box.top).toBeGreaterThanOrEqual(4 - 0.5);
    await page.context().close();
  }, 60_000);

  it.each(looks)("the Part Colour, Save and Autosave dialogs and the sign-out question fit (%s, %s)", async (theme, uiSize) => {
    // One window for the six dialogs, each loaded afresh in it.
    const views = ["part-colour", "part-colour-empty", "save-as", "save", "autosave", "sign-out-ask"];
    const page = await open(views[0]!, theme, uiSize);
    for (const view of views) {
      if (view !== views[0]) await testPage.show(page, view);
      await page.waitForSelector(".dlg");
      await page.screenshot({ path: join(screenshots, `${view}-${theme}-${uiSize}.png`) });
      const faults = await page.evaluate(() => {
        const out: string[] = [];
        const dialog = document.querySelector(".dlg")!.getBoundingClientRect();
        if (dialog.bottom > window.innerHeight || dialog.right > window.innerWidth) out.push("the dialog leaves the window");
        for (const e of document.querySelectorAll(".dlg *")) {
          const r = e.getBoundingClientRect();
          if (r.width === 0 && r.height === 0) continue;
          if (r.left < dialog.left - 0.5 || r.right > dialog.right + 0.5) out.push(`${e.tagName}.${e.className} sticks out`);
        }
        return out;
      });
      expect(faults).toEqual([]);
      if (view === "sign-out-ask") {
        expect(await page.textContent(".dlg")).toContain(
          translate("Unsaved changes in {titles}. Sign out and lose them?", { titles: "Toyota Camry 2018–2023 капот, Lada Vesta 2022 передний бампер" }),
        );
        expect(await page.isVisible(`button:has-text("${translate("Sign out without saving")}")`)).toBe(true);
      }
    }
    await page.context().close();
  }, 180_000);

  it.each(["dark", "light"] as const)("the Arrange menu and each of its submenus at the largest size (%s)", async (theme) => {
    // The program's window at its configured size.
    const page = await open("menu-bar", theme, "huge", { width: 1440, height: 900 });
    await page.click(`.menubar__item:text-is("${translate("Arrange")}")`);
    await page.waitForSelector(".menu[role=menu]");
    for (const submenu of ["Order", "Align", "Weld", "Convert to"]) {
      await page.hover(`.menu .menu__sub > .menu__item:has-text("${translate(submenu)}")`);
      await page.waitForFunction(() => {
        const sub = document.querySelector("[data-testid=submenu]");
        return sub !== null && getComputedStyle(sub).visibility !== "hidden";
      });
      const name = submenu.toLowerCase().replace(/ /g, "-");
      await page.screenshot({ path: join(screenshots, `arrange-menu-${name}-${theme}-huge.png`) });
      const faults = await page.evaluate(() => {
        const out: string[] = [];
        const inside = (r: DOMRect) => r.left >= 4 - 0.5 && r.top >= 4 - 0.5 && r.right <= window.innerWidth - 4 + 0.5 && r.bottom <= window.innerHeight - 4 + 0.5;
        for (const menu of document.querySelectorAll<HTMLElement>(".menu")) {
          if (!inside(menu.getBoundingClientRect())) out.push(`${menu.getAttribute("aria-label") ?? "submenu"} leaves the window`);
          if (menu.scrollHeight > menu.clientHeight + 0.5) out.push(`${menu.getAttribute("aria-label") ?? "submenu"} scrolls`);
        }
        for (const label of document.querySelectorAll<HTMLElement>(".menu .menu__label")) {
          if (label.scrollWidth > label.clientWidth + 0.5) out.push(`"${label.textContent}" is cut off`);
        }
        return out;
      });
      expect(faults).toEqual([]);
    }
    await page.context().close();
  }, 60_000);
});

describe("a question whose confirm drops work", () => {
  it("the program's close question opens on Cancel: Enter keeps the window and the tabs, Tab then Enter closes it", async () => {
    const page = await testPage.open(
      "close-ask",
      () => {
        // The shell's bridge as the page sees it: every call recorded and answered with null.
        const calls: string[] = [];
        (window as unknown as { __calls: string[] }).__calls = calls;
        (window as unknown as { __zeftBridge: unknown }).__zeftBridge = {
          invoke: (name: string) => {
            calls.push(name);
            return Promise.resolve(null);
          },
        };
      },
      undefined,
      { viewport: { width: 1280, height: 800 } },
    );
    await page.waitForSelector("body[data-guarded='yes']");
    const calls = () => page.evaluate(() => (window as unknown as { __calls: string[] }).__calls.filter((c) => c.startsWith("window|")));
    const dangerous = page.locator(`.dlg button:text-is("${translate("Close without saving")}")`);
    const askToClose = async () => {
      await page.evaluate(() => window.dispatchEvent(new CustomEvent("zeft:close-requested")));
      await dangerous.waitFor();
      await page.waitForFunction(() => document.activeElement?.closest(".dlg") !== null && document.activeElement instanceof HTMLButtonElement);
    };
    await askToClose();
    expect(await page.textContent(".dlg")).toContain(
      translate("Unsaved changes in {titles}. Close the program and lose them?", { titles: "Toyota Camry 2018–2023 капот, Lada Vesta 2022 передний бампер" }),
    );
    await page.screenshot({ path: join(screenshots, "close-ask-focus.png") });
    await page.keyboard.press("Enter");
    await dangerous.waitFor({ state: "detached" });
    expect(await calls()).not.toContain("window|destroy");

    await askToClose();
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe(translate("Close without saving"));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => (window as unknown as { __calls: string[] }).__calls.includes("window|destroy"));
    await page.context().close();
  }, 60_000);
});
