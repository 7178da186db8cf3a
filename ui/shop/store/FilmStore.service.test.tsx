// The film store card against the service stand-in (the "store" seed: films,
// a tool and an out-of-stock consumable; Alpha's orders in each state; no
// street address for Alpha): what it lists, which quantities it sells, the
// address it asks for, the checkout, and when it reads again.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { log, reset, type BaseSeed } from "../../../standin/testing/index";
import { translate } from "../../foundation/translate";
import { shopCardStore } from "../../service/apply/shopCardStore";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { FilmStore, type FilmStoreProps } from "./FilmStore";
import { formatMinorMoney } from "./store";

const url = inject("standinUrl");
const t = translate;
// Every step goes through the stand-in's database: allow for a busy machine.
configure({ asyncUtilTimeout: 10_000 });
let seed: Pick<BaseSeed, "password" | "accounts">;
let mark = 0;

async function start(seedName: "store" | "base" = "store", who: keyof BaseSeed["accounts"] = "alphaOwner") {
  seed = seedName === "store" ? await reset(url, { seed: "store" }) : await reset(url, { seed: "base" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts[who].email, seed.password);
  mark = (await log(url)).length;
}

beforeEach(() => {
  shopCardStore.getState().set(true);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  resetServiceClientForTests(null);
});

const reads = async () => (await log(url)).slice(mark).filter((r) => r.path === "/table/sellable_products").length;
const product = (code: string) => document.querySelector<HTMLElement>(`[data-product="${code}"]`)!;
const buyButton = (code: string) => within(product(code)).getByRole("button") as HTMLButtonElement;
const quantity = (code: string) => within(product(code)).getByRole("textbox") as HTMLInputElement;

function showStore(props: Partial<FilmStoreProps> = {}) {
  const stock = vi.fn();
  const view = render(<FilmStore active configured signedIn hasShop onStock={stock} {...props} />);
  return { stock, ...view };
}

describe("the card", () => {
  it("lists the products by kind with sizes, stock and descriptions, and the orders with their states", async () => {
    await start();
    const { stock } = showStore();
    await waitFor(() => expect(product("PPF-60")).not.toBeNull());
    expect(stock).toHaveBeenLastCalledWith({ sellable: 4, orders: 3 });
    expect([...document.querySelectorAll(".store__heading")].map((h) => h.textContent)).toEqual([t("Film"), t("Tools"), t("Consumables")]);
    expect(within(product("PPF-60")).getByText("Gloss, 190 µm, self-healing top coat")).toBeTruthy();
    expect(within(product("PPF-60")).queryByText(t("Out of stock"))).toBeNull();
    expect(product("PPF-60").querySelector(".store__size")).not.toBeNull();
    expect(product("SQ-GOLD").querySelector(".store__size")).toBeNull();
    expect(within(product("SLIP-1L")).getByText(t("Out of stock"))).toBeTruthy();
    expect(buyButton("SLIP-1L").disabled).toBe(true);
    expect(screen.getByText(t("{n} on sale", { n: 4 }))).toBeTruthy();

    const rows = [...document.querySelectorAll<HTMLTableRowElement>("tr[data-order]")].map((r) => [...r.cells].slice(2).map((c) => c.textContent));
    expect(rows).toEqual([
      ["1", t("Paid — being prepared"), "—"],
      ["2", t("Shipped"), "CDEK 1098765432"],
      ["1", t("Delivered"), "RU123456789"],
    ]);
    expect(screen.getByText(t("A damaged roll is replaced by ZEFT — contact us rather than reordering."))).toBeTruthy();
  });

  it("sells the whole part of a typed quantity from 1 to the maximum", async () => {
    await start();
    showStore();
    await waitFor(() => expect(product("PPF-60")).not.toBeNull());
    expect(buyButton("PPF-60").textContent).toBe(t("Buy — {price}", { price: formatMinorMoney(8900000, "RUB") }));
    const cases: Array<[string, boolean, number]> = [
      ["4", false, 4],
      ["2.5", true, 2],
      ["3", true, 3],
      ["0.5", false, 1],
      ["abc", false, 1],
    ];
    for (const [typed, buyable, priced] of cases) {
      fireEvent.change(quantity("PPF-60"), { target: { value: typed } });
      expect(buyButton("PPF-60").disabled, typed).toBe(!buyable);
      expect(buyButton("PPF-60").textContent, typed).toBe(t("Buy — {price}", { price: formatMinorMoney(8900000 * priced, "RUB") }));
    }
    expect(within(product("MATTE-30")).getByRole("button").textContent).toBe(t("Buy — {price}", { price: formatMinorMoney(2345050, "RUB") }));
  });

  it("opens the payment page of a checkout in test mode and says so, then checks again on request", async () => {
    await start();
    const opened = vi.spyOn(window, "open").mockReturnValue(null);
    showStore();
    await waitFor(() => expect(product("PPF-60")).not.toBeNull());
    fireEvent.change(quantity("PPF-60"), { target: { value: "2" } });
    fireEvent.click(buyButton("PPF-60"));
    const said = await screen.findByText(t("ЮKassa is in TEST mode — no real money moves. Paying {label} in your browser.", { label: "Clear PPF 60 in × 2" }));
    expect(said.className).toBe("store__warn");
    const checkout = (await log(url)).slice(mark).filter((r) => r.path === "/functions/v1/yookassa-checkout");
    expect(checkout.map((r) => r.body)).toEqual([{ filmCode: "PPF-60", quantity: 2 }]);
    expect(opened).toHaveBeenCalledTimes(1);
    expect(opened.mock.calls[0]![0]).toMatch(/^https:\/\/yoomoney\.ru\/checkout\/payments\/v2\/contract\?orderId=[0-9a-f-]{36}$/);
    expect(opened.mock.calls[0]![2]).toBe("noopener,noreferrer");

    const before = await reads();
    fireEvent.click(screen.getByText(t("I have paid — check now")));
    await waitFor(async () => expect(await reads()).toBe(before + 1));
    await waitFor(() => expect(document.querySelectorAll("tr[data-order]")).toHaveLength(4));
  });

  it("asks for the delivery address when the street is empty and there are orders", async () => {
    await start();
    showStore();
    await screen.findByText(t("ZEFT has no delivery address on file for this shop yet. Add one so the last order can be posted."));
    const field = (label: string) => screen.getByText(t(label), { selector: ".fields__label" }).parentElement!.querySelector("input")!;
    fireEvent.change(field("Country (2 letters)"), { target: { value: "de" } });
    expect(field("Country (2 letters)").value).toBe("DE");
    fireEvent.change(field("Country (2 letters)"), { target: { value: "deu" } });
    expect(field("Country (2 letters)").value).toBe("DE");
    fireEvent.click(screen.getByText(t("Save address")));
    expect(screen.getByRole("alert").textContent).toBe(t("An address and a country are both needed."));
    fireEvent.change(field("Street address"), { target: { value: " Hauptstraße 5 " } });
    fireEvent.change(field("City"), { target: { value: "Berlin" } });
    fireEvent.click(screen.getByText(t("Save address")));
    await waitFor(() => expect(screen.queryByText(t("ZEFT has no delivery address on file for this shop yet. Add one so the last order can be posted."))).toBeNull());
    expect(await serviceClient()!.files.shippingAddress()).toMatchObject({ shipLine1: "Hauptstraße 5", shipCity: "Berlin", shipCountry: "DE" });
  });

  it("reads again whenever the window regains focus while it is active, and not otherwise", async () => {
    await start();
    const { rerender } = showStore();
    await waitFor(async () => expect(await reads()).toBe(1));
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(async () => expect(await reads()).toBe(2));
    rerender(<FilmStore active={false} configured signedIn hasShop />);
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    await new Promise((done) => setTimeout(done, 300));
    expect(await reads()).toBe(2);
  });

  it("opens and closes through the stored card state", async () => {
    await start();
    showStore();
    const head = await screen.findByRole("button", { expanded: true });
    fireEvent.click(head);
    expect(shopCardStore.getState().open).toBe(false);
    expect(localStorage.getItem("zeft.shop.v1")).toBe('{"open":false}');
    expect(document.querySelector(".store__body")).toBeNull();
    expect(head.textContent).toContain("▸");
  });

  it("shows the failure of the product read, named as Film", async () => {
    await start();
    vi.spyOn(serviceClient()!.billing, "film").mockRejectedValue(new Error("ZEFT_INTERNAL: the shelf fell over"));
    const { stock } = showStore();
    const alert = await screen.findByRole("alert");
    expect(alert.textContent!.startsWith(`${t("Film")} — `)).toBe(true);
    expect(stock).toHaveBeenLastCalledWith({ sellable: 0, orders: 0 });
  });
});

describe("when there is nothing to show", () => {
  it("shows nothing for a shop with neither products nor orders", async () => {
    await start("base");
    const { container, stock } = showStore();
    await waitFor(() => expect(stock).toHaveBeenCalledWith({ sellable: 0, orders: 0 }));
    expect(container.innerHTML).toBe("");
  });

  it("shows nothing and reads nothing without a service, signed out or without a shop", async () => {
    await start();
    resetServiceClientForTests({ url: "" });
    const { container, stock } = showStore();
    expect(container.innerHTML).toBe("");
    expect(stock).toHaveBeenCalledWith({ sellable: 0, orders: 0 });
    cleanup();
    resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    for (const props of [{ signedIn: false }, { hasShop: false }, { configured: false }]) {
      const view = showStore(props);
      expect(view.container.innerHTML).toBe("");
      view.unmount();
    }
    await new Promise((done) => setTimeout(done, 200));
    expect(await reads()).toBe(0);
  });
});
