// The shop settings page against the service stand-in (shop Alpha of the
// "records" seed: rates, a master, a film, three levels, a letterhead): each
// field saves when it is left, what is typed is read with "," as the decimal
// point, films are priced per m² in the metric system, and failures are
// reported without losing what was typed.
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type RecordsSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { sqftPerSqm } from "../quote/pricing";
import { ShopSettingsPage } from "./ShopSettingsPage";

const url = inject("standinUrl");
const t = translate;
// Every step goes through the stand-in's database: allow for a busy machine.
configure({ asyncUtilTimeout: 10_000 });
let seed: RecordsSeed;
let mark = 0;

beforeEach(async () => {
  seed = await reset(url, { seed: "records" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  setUnits("imperial");
  noticeStore.setState({ notices: [] });
  if (!URL.createObjectURL) URL.createObjectURL = () => "blob:test";
  if (!URL.revokeObjectURL) URL.revokeObjectURL = () => {};
  mark = (await log(url)).length;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  resetServiceClientForTests(null);
});

const notices = () => noticeStore.getState().notices.map((n) => n.text);
/** The columns of each update of a table since the mark. */
const writes = async (table: string) =>
  (await log(url))
    .slice(mark)
    .filter((r) => r.path === `/table/${table}` && (r.body as { op?: string } | null)?.op === "update")
    .map((r) => (r.body as { values: unknown }).values);
const inputOf = (label: string) => screen.getByText(t(label), { selector: ".settings__label" }).parentElement!.querySelector("input, select, textarea") as HTMLInputElement;

async function showPage() {
  render(<ShopSettingsPage active />);
  await waitFor(() => expect(inputOf("Charged an hour").value).toBe("2500"));
  await screen.findByText("Ivan");
}

/** Types into a field and leaves it, then waits for the answer. */
async function typeAndLeave(field: HTMLElement, value: string) {
  fireEvent.change(field, { target: { value } });
  fireEvent.blur(field);
}

async function storedRates() {
  return serviceClient()!.files.rates();
}

describe("what an hour is worth", () => {
  it("stores \"2,5\" as the markup and says the margin that follows", async () => {
    await showPage();
    expect(screen.getByText(/×1\.3/).textContent).toContain("23 %");
    await typeAndLeave(inputOf("Material markup"), "2,5");
    await waitFor(() => expect(notices()).toEqual([t("Saved.")]));
    expect((await storedRates()).materialMarkup).toBe(2.5);
    const note = document.querySelector('[data-note="markup"]')!.textContent;
    expect(note).toBe(
      t(
        "Material markup ×{n} — every quote line that carries no multiplier of its own is priced at that, and its margin follows: {pct} of the price. A line with its own multiplier, or a typed price, still wins.",
        { n: "2.5", pct: "60 %" },
      ),
    );
    expect(inputOf("Material markup").value).toBe("2.5");
  });

  it("stores none when \"Charged an hour\" is cleared, and sends nothing when a field is left unchanged", async () => {
    await showPage();
    fireEvent.blur(inputOf("Costs an hour"));
    await typeAndLeave(inputOf("Charged an hour"), "  ");
    await waitFor(() => expect(notices()).toEqual([t("Saved.")]));
    expect((await storedRates()).labourRate).toBeNull();
    expect(await writes("shops")).toEqual([{ labour_rate: null }]);
  });

  it("keeps what was typed when the save is refused, and reports it by the field's name", async () => {
    await showPage();
    await fault(url, { path: "/table/shops", status: 500, body: { message: "ZEFT_INTERNAL: the disk is full" } });
    await typeAndLeave(inputOf("Tax, %"), "18");
    await waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]!.startsWith(`${t("the tax rate")} — `)).toBe(true);
    expect(inputOf("Tax, %").value).toBe("18");
    expect((await storedRates()).taxRate).toBe(20);
  });

  it("lists a stored code it does not know first among the currencies, then the codes in order", async () => {
    await serviceClient()!.files.setRates({ quoteCurrency: "ABC" });
    await showPage();
    const codes = [...(inputOf("Quote currency") as unknown as HTMLSelectElement).options].map((o) => o.value);
    expect(codes[0]).toBe("ABC");
    expect(codes.slice(1)).toEqual([...codes.slice(1)].sort());
    expect(codes).toContain("RUB");
    const rub = [...(inputOf("Quote currency") as unknown as HTMLSelectElement).options].find((o) => o.value === "RUB")!;
    expect(rub.textContent).toMatch(/^RUB — ₽ /);
    fireEvent.change(inputOf("Quote currency"), { target: { value: "EUR" } });
    await waitFor(() => expect(notices()).toEqual([t("Saved.")]));
    expect((await storedRates()).quoteCurrency).toBe("EUR");
  });
});

describe("levels, masters and films", () => {
  it("saves a multiplier only above 0, and keeps a level's name when it is cleared", async () => {
    await showPage();
    const row = document.querySelector<HTMLElement>('tr[data-level="2"]')!;
    const multiplier = within(row).getByLabelText(t("Multiplier")) as HTMLInputElement;
    for (const typed of ["0", "", "-1", "x"]) {
      await typeAndLeave(multiplier, typed);
      await waitFor(() => expect(multiplier.value).toBe("1.25"));
    }
    const name = within(row).getByLabelText(t("Name")) as HTMLInputElement;
    await typeAndLeave(name, "  ");
    await waitFor(() => expect(name.value).toBe("Normal"));
    expect(await writes("shop_difficulty")).toEqual([]);
    await typeAndLeave(multiplier, "1,4");
    await waitFor(() => expect(notices()).toEqual([t("Saved.")]));
    expect((await serviceClient()!.files.difficulty()).find((l) => l.level === 2)).toMatchObject({ name: "Normal", multiplier: 1.4 });
    // The one write is "1,4"'s: a write of a refused value would have reached the service before it.
    expect(await writes("shop_difficulty")).toHaveLength(1);
  });

  it("adds a master paid a share of the work without an hourly pay, and removes one from the list", async () => {
    const add = vi.spyOn(serviceClient()!.files, "addWorker");
    await showPage();
    const addButton = screen.getByText(t("Add"), { selector: ".settings__card:nth-of-type(3) button" }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText(t("master's name")), { target: { value: "  Olga " } });
    expect(addButton.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(t("How much")), { target: { value: "-5" } });
    expect(addButton.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(t("How much")), { target: { value: "35" } });
    expect(addButton.disabled).toBe(false);
    fireEvent.click(addButton);
    await screen.findByText("Olga");
    expect(add.mock.calls).toEqual([[{ name: "Olga", normHourRate: null, payKind: "percent", payPercent: 35 }]]);
    expect(within(screen.getByText("Olga").closest("tr")!).getByText(t("{n}% of the work", { n: "35" }))).toBeTruthy();

    fireEvent.click(within(screen.getByText("Ivan").closest("tr")!).getByText(t("Remove")));
    await waitFor(() => expect(screen.queryByText("Ivan")).toBeNull());
    expect((await serviceClient()!.files.listWorkers(true)).find((w) => w.name === "Ivan")).toMatchObject({ is_active: false, norm_hour_rate: 2500 });
  });

  it("prices films per m² in the metric system: 100 is stored as 100 / 10.7639104 and shown again as 100.00", async () => {
    setUnits("metric");
    await showPage();
    expect(screen.getByText(t("Cost per {unit}", { unit: "m²" }), { selector: "th" })).toBeTruthy();
    const cost = within(screen.getByText("Gloss PPF").closest("tr")!).getByLabelText(t("Cost per {unit}", { unit: "m²" })) as HTMLInputElement;
    expect(cost.value).toBe((12.5 * sqftPerSqm).toFixed(2));
    await typeAndLeave(cost, "100");
    await waitFor(() => expect(notices()).toEqual([t("Saved.")]));
    const [film] = await serviceClient()!.files.listMaterials();
    expect(film!.cost_per_sqft).toBeCloseTo(100 / sqftPerSqm, 10);
    await waitFor(() => expect(cost.value).toBe("100.00"));

    fireEvent.change(screen.getByLabelText(t("film name")), { target: { value: "Satin" } });
    fireEvent.change(screen.getAllByLabelText(t("Cost per {unit}", { unit: "m²" })).at(-1)!, { target: { value: "50,5" } });
    fireEvent.click(screen.getByText(t("Add"), { selector: ".settings__card:nth-of-type(4) button" }));
    await screen.findByText("Satin");
    const satin = (await serviceClient()!.files.listMaterials()).find((f) => f.name === "Satin")!;
    expect(satin.cost_per_sqft).toBeCloseTo(50.5 / sqftPerSqm, 10);
    expect(satin.currency).toBe("RUB");
  });
});

describe("reading", () => {
  it("lists the reads that failed in one line while the other cards show their data", async () => {
    await fault(url, { path: "/table/shop_workers", status: 500, body: { message: "ZEFT_INTERNAL: workers are away" } });
    vi.spyOn(serviceClient()!.files, "rates").mockRejectedValue(new Error("ZEFT_INTERNAL: rates are away"));
    render(<ShopSettingsPage active />);
    const line = await screen.findByRole("alert");
    expect(line.textContent).toBe(`${t("the rates")} — ${t("rates are away")} · ${t("the masters")} — ${t("workers are away")}`);
    expect(await screen.findByText("Gloss PPF")).toBeTruthy();
    expect(screen.getByDisplayValue("Normal")).toBeTruthy();
    expect(inputOf("Offer stands").value).toBe("14");
  });

  it("says the settings live on the service in a build without one", () => {
    resetServiceClientForTests({ url: "" });
    render(<ShopSettingsPage active />);
    expect(screen.getByText(t("These settings live on the ZEFT service; this build has none configured."))).toBeTruthy();
  });
});

describe("the letterhead", () => {
  it("asks a company for its legal name, and saves the days an offer stands as a number", async () => {
    await showPage();
    expect(screen.queryByText(t("Legal name"))).toBeNull();
    fireEvent.change(inputOf("Trading as"), { target: { value: "company" } });
    await screen.findByText(t("Legal name"));
    expect(inputOf("Legal name").value).toBe("Alpha Film LLC");
    await typeAndLeave(inputOf("Offer stands"), "30");
    await waitFor(() => expect(notices()).toHaveLength(2));
    expect(await serviceClient()!.files.letterhead()).toMatchObject({ legalForm: "company", quoteValidDays: 30 });
  });

  it("uploads a logo and shows it only as a picture of its bytes", async () => {
    const made: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      made.push(blob as Blob);
      return `blob:logo-${made.length}`;
    });
    await showPage();
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><script>parent.hacked = 1</script></svg>';
    const input = document.querySelector<HTMLInputElement>("[data-testid=logo-file]")!;
    expect(input.accept).toBe("image/png,image/jpeg,image/webp,image/svg+xml");
    fireEvent.change(input, { target: { files: [new File([svg], "logo.svg", { type: "image/svg+xml" })] } });
    await waitFor(() => expect(notices()).toEqual([t("Logo saved.")]));
    const img = document.querySelector<HTMLImageElement>(".settings__logo-img")!;
    expect(img.getAttribute("src")).toBe(`blob:logo-${made.length}`);
    expect(await made.at(-1)!.text()).toBe(svg);
    expect(document.querySelector(".settings svg")).toBeNull();
    expect(screen.getByText(t("Replace the logo"))).toBeTruthy();
  });
});
