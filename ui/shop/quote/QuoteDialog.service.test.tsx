// @vitest-environment jsdom
// The Quote dialog against the service stand-in (shop Alpha of the "records"
// seed: 2500 an hour, 900.50 in wages, ×1.3, the film "Gloss PPF" at 12.50 a
// ft², the master Ivan, three levels) on the real engine with the three-part
// drawing: what is quoted, what it costs, what it writes, and how it reads on
// when some of the reads are refused.
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type RecordsSeed } from "../../../standin/testing/index";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { noticeStore } from "../../foundation/notices";
import { translate as t } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { formatMoney } from "./money";
import { outboxEntries, resetOutboxForTests } from "../../cutting/records/outbox";
import { currentJobStore } from "../../service/documents/currentJob";
import { refusedSaveWarning, type QuoteTab, type SaveAnswer } from "./PackagesDialog";
import { sqftPerSqm } from "./pricing";
import {
  emptyPageWarning,
  noLinesText,
  noServiceText,
  offlineQueuedText,
  offlineQueuedWarning,
  offlineUpdateText,
  offlineUpdateWarning,
  QuoteDialog,
  savedAskedWarning,
} from "./QuoteDialog";
import { openThreeParts } from "./testing/threeParts";

const url = inject("standinUrl");
configure({ asyncUtilTimeout: 10_000 });
let seed: RecordsSeed;
let mark = 0;

/** A fetch that sends the requests for the shop's row one after another, in the order they were made. */
function shopRowInOrder(): typeof fetch {
  let tail: Promise<unknown> = Promise.resolve();
  return (input, init) => {
    const address = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    if (!address.endsWith("/table/shops")) return fetch(input, init);
    const run = tail.then(() => fetch(input, init));
    tail = run.catch(() => undefined);
    return run;
  };
}

beforeEach(async () => {
  seed = await reset(url, { seed: "records" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks(), fetch: shopRowInOrder() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  setUnits("imperial");
  noticeStore.setState({ notices: [] });
  localStorage.clear();
  resetOutboxForTests();
  currentJobStore.getState().setJob(null);
  mark = (await log(url)).length;
});

afterEach(() => {
  cleanup();
  setUnits("imperial");
  resetServiceClientForTests(null);
});

const tab: QuoteTab = { title: "Kia Rio", projectId: null, serverPatternId: null, dirty: false };
const money = (amount: number) => formatMoney(amount, "RUB");
const button = (name: string) => screen.getByRole("button", { name: t(name) }) as HTMLButtonElement;
const lineCard = (id: string) => document.querySelector<HTMLElement>(`[data-line-id="${id}"]`)!;
const shownLines = () => [...document.querySelectorAll<HTMLElement>("[data-line-id]")].map((l) => l.dataset.lineId);
const jobLine = (key: string) => document.querySelector(`[data-part="job-line"] [data-value="${key}"]`)!.textContent;
const shopWrites = async () =>
  (await log(url)).slice(mark).filter((r) => r.path === "/table/shops" && (r.body as { op?: string } | null)?.op === "update");

async function showQuote(engine: EditorEngine | null, warning: string | null = null) {
  const closed = vi.fn();
  render(<QuoteDialog engine={engine} tab={tab} warning={warning} onClose={closed} save={async () => "saved"} />);
  if (engine) await waitFor(() => expect(document.querySelector('.qd__rates[data-state="ready"]')).not.toBeNull());
  return closed;
}

describe("what is quoted", () => {
  it("with one part ticked, says two of the drawing's parts are not in the quote", async () => {
    const { engine, ids } = await openThreeParts();
    engine.setPartInQuote([ids.roof], true);
    await showQuote(engine);
    expect(shownLines()).toEqual([ids.roof]);
    screen.getByText(t("{n} part(s) of this drawing are not in the quote. File → Packages is where they are ticked in and out.", { n: 2 }));
    screen.getByText(
      t("{n} line(s) are not priced and are not in that total — they have no film chosen. A quote that counted them as nothing would look finished when it is not.", { n: 1 }),
    );
    expect(within(lineCard(ids.roof)).getByText(t("no film"))).toBeTruthy();
  });

  it("with two parts selected at opening shows only their lines until the box is cleared", async () => {
    const { engine, ids } = await openThreeParts();
    engine.selectParts([ids.hood, ids.door]);
    await showQuote(engine);
    expect(shownLines()).toEqual([ids.hood, ids.door]);
    screen.getByText(t("{n} more part(s) in this drawing, and this quote does not count them", { n: 1 }));
    expect(jobLine("price")).toBe(money(0));
    fireEvent.click(screen.getByLabelText(t("Only the parts I selected")));
    expect(shownLines()).toEqual([ids.hood, ids.roof, ids.door]);
    expect(screen.queryByText(t("{n} more part(s) in this drawing, and this quote does not count them", { n: 1 }))).toBeNull();
  });

  it("says so without a service or without lines, and shows the warning it was opened with", async () => {
    resetServiceClientForTests({ url: "" });
    const { engine } = await openThreeParts();
    render(<QuoteDialog engine={engine} tab={tab} onClose={() => {}} save={async () => "saved"} />);
    screen.getByText(t(noServiceText));
    cleanup();
    render(<QuoteDialog engine={null} tab={null} onClose={() => {}} save={async () => "saved"} client={null} />);
    screen.getByText(t(noServiceText));
    cleanup();
    resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    render(<QuoteDialog engine={null} tab={null} onClose={() => {}} save={async () => "saved"} />);
    screen.getByText(t(noLinesText));
    cleanup();
    await showQuote(engine, refusedSaveWarning);
    screen.getByText(t(refusedSaveWarning));
  });
});

describe("prices", () => {
  it("charges the 10 × 20 in hood 1.3889 ft² of a film at 5.00 a ft² (6.94), and stores 1 h 10 min as 1.1667 hours", async () => {
    const { engine, ids } = await openThreeParts();
    engine.setPartInQuote([ids.hood], true);
    await showQuote(engine);
    fireEvent.click(button("Film prices"));
    fireEvent.change(screen.getByLabelText(t("film name")), { target: { value: "Five" } });
    fireEvent.change(screen.getByLabelText(t("Cost per {unit}", { unit: "ft²" })), { target: { value: "5,00" } });
    fireEvent.click(button("Add film"));
    const card = lineCard(ids.hood);
    const film = within(card).getByLabelText(t("Film")) as HTMLSelectElement;
    await waitFor(() => expect([...film.options].map((o) => o.textContent)).toContain("Five"));
    fireEvent.change(film, { target: { value: [...film.options].find((o) => o.textContent === "Five")!.value } });
    expect(card.querySelector('[data-value="cost"]')!.textContent).toBe(money(6.94));
    // ×1.3 over the film, no hours yet.
    expect(card.querySelector('[data-value="price"]')!.textContent).toBe(money(9.02));

    fireEvent.change(within(card).getByLabelText(t("Hours")), { target: { value: "1" } });
    fireEvent.change(within(card).getByLabelText(t("Minutes")), { target: { value: "10" } });
    expect(engine.partRows().find((r) => r.id === ids.hood)!.hours).toBe(1.1667);
    // 1.1667 h at 2500 and 900.50 in wages.
    expect(card.querySelector('[data-value="cost"]')!.textContent).toBe(money(6.94 + 1050.61));
    expect(card.querySelector('[data-value="price"]')!.textContent).toBe(money(9.02 + 2916.75));
  });

  it("stores a film typed per m² in the metric system per ft²", async () => {
    setUnits("metric");
    const { engine } = await openThreeParts();
    await showQuote(engine);
    fireEvent.click(button("Film prices"));
    fireEvent.change(screen.getByLabelText(t("film name")), { target: { value: "Metric" } });
    fireEvent.change(screen.getByLabelText(t("Cost per {unit}", { unit: "m²" })), { target: { value: "100" } });
    fireEvent.click(button("Add film"));
    await waitFor(async () => {
      const films = await serviceClient()!.files.listMaterials();
      expect(films.find((f) => f.name === "Metric")?.cost_per_sqft).toBeCloseTo(100 / sqftPerSqm, 4);
    });
  });

  it("adds other work of 500 to parts priced 1000: a price of 1500", async () => {
    const { engine, ids } = await openThreeParts();
    engine.setPartInQuote([ids.hood], true);
    await showQuote(engine);
    const fixed = within(lineCard(ids.hood)).getByLabelText(t("Fixed price"));
    fireEvent.change(fixed, { target: { value: "1000" } });
    fireEvent.blur(fixed);
    fireEvent.click(button("Add other work"));
    const row = document.querySelector<HTMLElement>("[data-other]")!;
    const price = within(row).getByLabelText(t("Price"));
    fireEvent.change(price, { target: { value: "500" } });
    fireEvent.blur(price);
    expect(jobLine("price")).toBe(money(1500));
    expect(document.querySelector('[data-part="customer-pays"] [data-value="total"]')!.textContent).toBe(money(1500));
    expect(engine.jobRecord().extras.map((e) => e.price)).toEqual([500]);
  });

  it("refuses a markup of 0 and shows the old one; saves \"2,5\" with its margin", async () => {
    const { engine } = await openThreeParts();
    await showQuote(engine);
    const field = screen.getByLabelText(t("Material at ×")) as HTMLInputElement;
    expect(field.value).toBe("1.3");
    fireEvent.change(field, { target: { value: "0" } });
    fireEvent.blur(field);
    expect(field.value).toBe("1.3");
    expect(await shopWrites()).toEqual([]);
    fireEvent.change(field, { target: { value: "2,5" } });
    fireEvent.blur(field);
    await waitFor(() => expect(document.querySelector('[data-note="markup"]')!.textContent).toBe(t("a {pct} margin on the film", { pct: "60 %" })));
    expect((await serviceClient()!.files.rates()).materialMarkup).toBe(2.5);
    // The one write is "2,5"'s: a write of 0 would have reached the service before it.
    expect(await shopWrites()).toHaveLength(1);
  });

  it("keeps the comment in the drawing's job record when it closes", async () => {
    const { engine } = await openThreeParts();
    const closed = await showQuote(engine);
    fireEvent.change(screen.getByLabelText(t("Comment for the customer")), { target: { value: "Ready Friday." } });
    fireEvent.click(screen.getAllByRole("button", { name: t("Close") })[1]!);
    expect(closed).toHaveBeenCalledTimes(1);
    expect(engine.jobRecord().comment).toBe("Ready Friday.");
  });
});

describe("reads refused", () => {
  it("names the rates and the masters, and still lists the films", async () => {
    await fault(url, { path: "/table/shops", times: 1, status: 500, body: { message: "ZEFT_INTERNAL: the disk is full" } });
    await fault(url, { path: "/table/shop_workers", times: 1, status: 500, body: { message: "ZEFT_INTERNAL: the disk is full" } });
    const { engine } = await openThreeParts();
    render(<QuoteDialog engine={engine} tab={tab} onClose={() => {}} save={async () => "saved"} />);
    const line = await waitFor(() => {
      const found = document.querySelector<HTMLElement>('[data-warning="reads"]');
      expect(found).not.toBeNull();
      return found!;
    });
    expect(line.textContent).toBe(
      t("Could not read {list}", { list: `${t("the rates")} (${t("the disk is full")}); ${t("the masters")} (${t("the disk is full")})` }),
    );
    expect(document.querySelector(".qd__rates")!.textContent).toContain(t("no hourly rate"));
    fireEvent.click(button("Film prices"));
    expect([...document.querySelectorAll(".qd__filmTable tbody td:first-child")].map((c) => c.textContent)).toEqual(["Gloss PPF"]);
  });
});

// ---- the foot: printing and saving (shop Alpha's Rio job for Anna) ----

const notices = () => noticeStore.getState().notices.map((n) => n.text);
const footNote = () => document.querySelector('[data-part="foot-note"]')?.textContent ?? null;

async function rioJob(): Promise<string> {
  const job = await serviceClient()!.files.createProject({ name: "Rio — Anna", customerName: "Anna", vehicleMake: "Kia", vehicleModel: "Rio", vehicleYear: 2019 });
  currentJobStore.getState().setJob({ id: job.id, name: job.name });
  return job.id;
}

/** The dialog with the hood ticked and priced with Gloss PPF (1.3889 ft² at 12.50, ×1.3: 22.57). */
async function pricedHood(over: { tab?: Partial<QuoteTab>; save?: (ask: boolean) => Promise<SaveAnswer>; pick?: string[] } = {}) {
  const { engine, ids } = await openThreeParts();
  engine.setPartInQuote(over.pick ?? [ids.hood], true);
  const closed = vi.fn();
  const save = vi.fn(over.save ?? (async () => "saved" as SaveAnswer));
  render(<QuoteDialog engine={engine} tab={{ ...tab, ...over.tab }} onClose={closed} save={save} />);
  await waitFor(() => expect(document.querySelector('.qd__rates[data-state="ready"]')).not.toBeNull());
  const film = within(lineCard(ids.hood)).getByLabelText(t("Film")) as HTMLSelectElement;
  fireEvent.change(film, { target: { value: [...film.options].find((o) => o.textContent === "Gloss PPF")!.value } });
  expect(lineCard(ids.hood).querySelector('[data-value="price"]')!.textContent).toBe(money(22.57));
  return { engine, ids, closed, save };
}

const notesOf = (job: string) => serviceClient()!.jobs.searchNotes({ projectId: job, limit: 50, withQuote: true });

describe("saving to Job/Cost Notes", () => {
  it("adds a new quote with its cost amount and sheet, after saving the drawing, and closes", async () => {
    const job = await rioJob();
    const { closed, save } = await pricedHood({ tab: { serverPatternId: "p1", projectId: job } });
    fireEvent.click(button("Save to Job/Cost Notes"));
    await waitFor(() => expect(closed).toHaveBeenCalledTimes(1));
    expect(save).toHaveBeenCalledWith(false);
    expect(notices()).toEqual([t("Quote saved to Job/Cost Notes.")]);
    const notes = await notesOf(job);
    expect(notes).toHaveLength(1);
    expect(notes[0]!.cost_amount).toBe(22.57);
    expect(notes[0]!.body.split("\n")[0]).toMatch(/ - Kia Rio$/);
    const quote = notes[0]!.quote as { customer: { vehicle: string; name: string }; sections: Array<{ lines: Array<{ price: number }> }>; currency: string };
    expect([quote.customer.vehicle, quote.customer.name, quote.currency, quote.sections[0]!.lines[0]!.price]).toEqual(["2019 Kia Rio", "Anna", "RUB", 22.57]);
  });

  it("replaces an earlier quote chosen to add to, leaving one note", async () => {
    const job = await rioJob();
    await serviceClient()!.jobs.addNote({ body: "Quote - old", projectId: job, costAmount: 100 });
    await serviceClient()!.jobs.addNote({ body: "Called the customer", projectId: job });
    const { closed } = await pricedHood({ tab: { serverPatternId: "p1", projectId: job } });
    const earlier = (await screen.findByLabelText(t("Earlier quotes"))) as HTMLSelectElement;
    expect(earlier.options).toHaveLength(2);
    fireEvent.change(earlier, { target: { value: earlier.options[1]!.value } });
    fireEvent.click(button("Save to Job/Cost Notes"));
    await waitFor(() => expect(closed).toHaveBeenCalledTimes(1));
    expect(notices()).toEqual([t("Quote updated - the earlier one is replaced.")]);
    const quotes = (await notesOf(job)).filter((n) => n.cost_amount !== null);
    expect(quotes.map((n) => n.cost_amount)).toEqual([22.57]);
  });

  it("saves the note of a kit never saved and says the drawing still needs a Save", async () => {
    const job = await rioJob();
    const { closed, save } = await pricedHood({ save: async (ask) => (ask ? "asked" : "asked") });
    fireEvent.click(button("Save to Job/Cost Notes"));
    await waitFor(() => expect(closed).toHaveBeenCalledTimes(1));
    expect(save).toHaveBeenCalledWith(false);
    expect(notices()).toEqual([t("Quote saved to Job/Cost Notes."), t(savedAskedWarning)]);
    expect(await notesOf(job)).toHaveLength(1);
  });

  it("queues a new quote in the outbox when the connection drops", async () => {
    const job = await rioJob();
    const { closed } = await pricedHood({ tab: { serverPatternId: "p1" } });
    await fault(url, { path: "/table/job_notes", times: 10, drop: true });
    fireEvent.click(button("Save to Job/Cost Notes"));
    await waitFor(() => expect(footNote()).toBe(t(offlineQueuedText)));
    expect(notices()).toContain(t(offlineQueuedWarning));
    expect(closed).not.toHaveBeenCalled();
    expect(button("Save to Job/Cost Notes").disabled).toBe(true);
    const queued = outboxEntries().map((e) => e.entry);
    expect(queued).toHaveLength(1);
    expect(queued[0]).toMatchObject({ kind: "addNote", input: { projectId: job, costAmount: 22.57 } });
    const entry = queued[0] as { clientKey?: string; input: { quote: { clientKey?: string } } };
    expect(entry.clientKey).toMatch(/^\d{13}-[0-9a-z]{6}$/);
    expect(entry.input.quote.clientKey).toBe(entry.clientKey);
  });

  it("changes nothing and queues nothing when adding to an earlier quote while offline", async () => {
    const job = await rioJob();
    await serviceClient()!.jobs.addNote({ body: "Quote - old", projectId: job, costAmount: 100 });
    await pricedHood({ tab: { serverPatternId: "p1" } });
    const earlier = (await screen.findByLabelText(t("Earlier quotes"))) as HTMLSelectElement;
    fireEvent.change(earlier, { target: { value: earlier.options[1]!.value } });
    await fault(url, { path: "/table/job_notes", times: 1, drop: true });
    fireEvent.click(button("Save to Job/Cost Notes"));
    await waitFor(() => expect(footNote()).toBe(t(offlineUpdateText)));
    expect(notices()).toContain(t(offlineUpdateWarning));
    expect(outboxEntries()).toEqual([]);
    expect((await notesOf(job)).map((n) => n.cost_amount)).toEqual([100]);
  });
});

describe("a refused save", () => {
  it("is reported for \"Saving this quote\", queues nothing and keeps the dialog open", async () => {
    await rioJob();
    const { closed } = await pricedHood({ tab: { serverPatternId: "p1" } });
    await fault(url, { path: "/table/job_notes", times: 1, status: 500, body: { message: "ZEFT_INTERNAL: the disk is full" } });
    fireEvent.click(button("Save to Job/Cost Notes"));
    await waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]!.startsWith(`${t("Saving this quote")} — `)).toBe(true);
    expect([closed.mock.calls.length, outboxEntries().length, button("Save to Job/Cost Notes").disabled]).toEqual([0, 0, false]);
  });
});

describe("printing the proposal", () => {
  it("warns of an empty page and prints nothing when no line has a price", async () => {
    const printed = vi.spyOn(window, "print").mockImplementation(() => {});
    const { engine } = await openThreeParts();
    await showQuote(engine);
    fireEvent.click(button("Print proposal"));
    expect(notices()).toEqual([t(emptyPageWarning)]);
    expect(printed).not.toHaveBeenCalled();
    expect(document.getElementById("zeft-print")).toBeNull();
  });

  it("prints two priced lines, leaves the unpriced one off, in the letterhead's language with the job's car", async () => {
    const printed = vi.spyOn(window, "print").mockImplementation(() => {});
    if (!URL.createObjectURL) URL.createObjectURL = () => "blob:test";
    if (!URL.revokeObjectURL) URL.revokeObjectURL = () => {};
    await rioJob();
    const letterhead = await serviceClient()!.files.letterhead();
    const { ids } = await pricedHood({ pick: [] });
    const roof = within(lineCard(ids.roof)).getByLabelText(t("Fixed price"));
    fireEvent.change(roof, { target: { value: "300" } });
    fireEvent.blur(roof);
    fireEvent.click(button("Print proposal"));
    await waitFor(() => expect(footNote()).toBe(t("Printed — {n} line(s); {u} unpriced part(s) left off.", { n: 2, u: 1 })));
    expect(printed).toHaveBeenCalledTimes(1);
    const article = document.querySelector<HTMLElement>("#zeft-print article")!;
    expect(article.lang).toBe(letterhead.language);
    expect(article.querySelector(".qs__customer")!.textContent).toContain("2019 Kia Rio");
    expect([...article.querySelectorAll(".qs__lineName")].map((n) => n.textContent)).toEqual(["hood", "roof"]);
  });
});
