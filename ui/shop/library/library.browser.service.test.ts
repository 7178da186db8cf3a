// @vitest-environment node
//
// The pattern library with its request block and the friends page in Debian's
// Chromium against the service stand-in, in Russian, in both themes at the
// smallest and the largest interface size. PNGs land in build/screenshots/:
// the library with the request list open, the request form with a year still
// needed, and the friends page with a thread open.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { reset, type ShareSeed } from "../../../standin/testing/index";
import { overflowRight, screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

const url = inject("standinUrl");
const t = translate;
let testPage: TestPage;
let seed: ShareSeed;

beforeAll(async () => {
  testPage = await startTestPage("shop/testing/page.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  await mkdir(screenshotDir, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

beforeEach(async () => {
  seed = await reset(url, { seed: "shares" });
});

const variants = [
  { theme: "dark", uiSize: "small" },
  { theme: "light", uiSize: "small" },
  { theme: "dark", uiSize: "huge" },
  { theme: "light", uiSize: "huge" },
] as const;

async function open(view: string, theme: string, uiSize: string): Promise<Page> {
  return testPage.open(
    view,
    (arg: { stored: Array<[string, string]>; signIn: { email: string; password: string } }) => {
      for (const [key, value] of arg.stored) localStorage.setItem(key, value);
      (window as unknown as { __signIn: unknown }).__signIn = arg.signIn;
    },
    {
      stored: [
        ["zeft.theme.v1", JSON.stringify({ theme })],
        ["zeft.prefs.v1", JSON.stringify({ uiSize })],
      ],
      signIn: { email: seed.accounts.alphaOwner.email, password: seed.password },
    },
    { viewport: { width: 1280, height: 860 } },
  );
}

describe("the library's request block and the friends page in Chromium", { timeout: 90_000 }, () => {
  it.each(variants)("$theme, $uiSize", async ({ theme, uiSize }) => {
    const name = `${theme}-${uiSize}`;
    const library = await open("library", theme, uiSize);
    const count = library.getByTitle(t("What ZEFT has done with the vehicles this shop has asked for"));
    await count.waitFor();
    expect(await count.textContent()).toBe(t("{n} request(s) · {state}", { n: 2, state: t("drawn") }));
    await library.getByText("Transit van kit").waitFor();
    await count.click();
    await library.locator(".vreq__item").nth(1).waitFor();
    expect(await overflowRight(library, ".lib__head")).toEqual([]);
    await library.screenshot({ path: join(screenshotDir, `library-requests-${name}.png`) });

    await library.getByRole("button", { name: t("Request a vehicle") }).click();
    const form = library.getByRole("dialog");
    await form.locator("input").nth(4).fill("24");
    await form.getByText(t("Still needed: {what}.", { what: [t("Make"), t("Model"), t("Year")].join(", ") })).waitFor();
    expect(await form.getByRole("button", { name: t("Send to ZEFT") }).isDisabled()).toBe(true);
    expect(await overflowRight(library, "[role=dialog]")).toEqual([]);
    await library.screenshot({ path: join(screenshotDir, `library-request-form-${name}.png`) });
    await library.context().close();

    const friends = await open("friends", theme, uiSize);
    const incoming = friends.locator(`[data-share="${seed.shares.toAlpha}"]`);
    await incoming.getByText(t("Messages ({n})", { n: 1 })).click();
    await incoming.getByText("Tell me whether the mirrors fit.").waitFor();
    expect(await overflowRight(friends, ".friends")).toEqual([]);
    await friends.screenshot({ path: join(screenshotDir, `friends-${name}.png`) });
    await friends.context().close();
  });
});
