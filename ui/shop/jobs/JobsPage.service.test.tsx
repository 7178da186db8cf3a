// The jobs face against the stand-in, signed in as a shop member: a job
// created from the form becomes the current job; Done & paid asks for the
// warranty once; a foreign film's record keeps no customer; a car with two
// kits opens the catalogue filtered, one kit opens in a tab; archiving the
// current job clears it; an old quote note shows its parsed lines and
// cannot be reprinted.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, reset, type RecordsSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient, type ServiceClient } from "../../service/client";
import { anyValue, catalogueBrowserStore, defaultVehicleFilter } from "../../service/documents/browserStore";
import type { CatalogueEntry } from "../../service/documents/catalogue";
import { currentJobKey, currentJobStore } from "../../service/documents/currentJob";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { JobsPage } from "./JobsPage";
import { englishQuoteBody } from "./testing/quoteBodies";

const url = inject("standinUrl");
let seed: RecordsSeed;
let client: ServiceClient;

const kit = (id: string, model: string, yearStart: number) => ({ id, make: "Volkswagen", model, yearStart, yearEnd: null }) as CatalogueEntry;

beforeEach(async () => {
  seed = await reset(url, { seed: "records" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  client = serviceClient()!;
  await client.auth.signIn(seed.accounts.alphaMember.email, seed.password);
  localStorage.removeItem(currentJobKey);
  currentJobStore.setState({ job: null });
  noticeStore.setState({ notices: [] });
  catalogueBrowserStore.setState({ rows: [kit("k1", "Golf", 2013), kit("k2", "Golf", 2017), kit("k3", "Polo", 2010)], loading: false, filters: { ...defaultVehicleFilter } });
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
  vi.restoreAllMocks();
});

const notices = () => noticeStore.getState().notices.map((n) => n.text);
const change = (testId: string, value: string) => fireEvent.change(screen.getByTestId(testId), { target: { value } });

async function click(element: Element): Promise<void> {
  await act(async () => {
    fireEvent.click(element);
  });
}

function page() {
  const opened: string[] = [];
  const catalog = vi.fn();
  render(<JobsPage active onOpenPattern={(id) => opened.push(id)} onShowCatalog={catalog} />);
  return { opened, catalog };
}

async function createJob(name: string, fields: Record<string, string> = {}): Promise<void> {
  await click(screen.getByTestId("jobs-new"));
  change("job-name", name);
  for (const [testId, value] of Object.entries(fields)) change(testId, value);
  await click(screen.getByTestId("job-save"));
  await vi.waitFor(() => expect(screen.queryByTestId("job-form")).toBeNull(), { timeout: 10_000 });
  await vi.waitFor(() => expect(screen.getAllByTestId("job-card").length).toBeGreaterThan(0), { timeout: 10_000 });
}

describe("the jobs face", () => {
  it("Enter in a field of the New job form creates the job, as the button does", async () => {
    page();
    await click(screen.getByTestId("jobs-new"));
    change("job-name", "Polo — Ivan");
    await act(async () => {
      fireEvent.keyDown(screen.getByTestId("job-name"), { key: "Enter" });
    });
    await vi.waitFor(() => expect(screen.queryByTestId("job-form")).toBeNull(), { timeout: 10_000 });
    await vi.waitFor(async () => expect((await client.files.listProjects()).map((p) => p.name)).toContain("Polo — Ivan"), { timeout: 10_000 });
  });

  it("creates a job that becomes the current one, and archiving it clears it", async () => {
    page();
    await vi.waitFor(() => expect(screen.getByTestId("jobs-empty").textContent).toBe(translate("No jobs yet. A job is one car for one customer — the files cut for it, and what it cost.")));
    await createJob("Golf 7 — Anna", { "job-make": "Volkswagen", "job-model": "Golf", "job-year": "2019", "job-vin": "wvw-zzz 1kz 6w 12345" });
    expect(notices()).toContain(translate("Job created."));
    const stored = (await client.files.listProjects())[0]!;
    expect(stored).toMatchObject({ name: "Golf 7 — Anna", vehicle_year: 2019 });
    expect(JSON.parse(localStorage.getItem(currentJobKey)!)).toEqual({ id: stored.id, name: "Golf 7 — Anna" });
    expect(screen.getByTestId("jobs-current").textContent).toContain("Golf 7 — Anna");

    await click(screen.getByTestId("job-archive"));
    await vi.waitFor(() => expect(notices()).toContain(translate("“{name}” archived.", { name: "Golf 7 — Anna" })), { timeout: 10_000 });
    expect(localStorage.getItem(currentJobKey)).toBeNull();
    expect(screen.queryByTestId("jobs-current")).toBeNull();
  });

  it("asks for the warranty once on Done & paid, and a foreign film's record keeps no customer", async () => {
    page();
    await createJob("Golf 7 — Anna", { "job-customer-name": "Anna", "job-phone": "+7 900 000 00 00" });
    fireEvent.change(screen.getByTestId("job-status"), { target: { value: "done" } });
    await vi.waitFor(() => expect(screen.queryByTestId("warranty-record")).not.toBeNull(), { timeout: 10_000 });
    expect(notices()).toContain(translate("“{name}” — {label}.", { name: "Golf 7 — Anna", label: translate("Done & paid") }));
    change("warranty-vehicle", "VW Golf 2019");
    change("warranty-film", "Other PPF");
    // ZEFT film needs a VIN to be recorded.
    expect((screen.getByTestId("warranty-record") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId("warranty-zeft"));
    expect((screen.getByTestId("warranty-record") as HTMLButtonElement).disabled).toBe(false);
    change("warranty-serial", "R-77");
    change("warranty-batch", "B2");
    await click(screen.getByTestId("warranty-record"));
    await vi.waitFor(() => expect(notices()).toContain(translate("Warranty recorded.")), { timeout: 10_000 });
    const [record] = await client.files.listWarranty(null, 500);
    expect(record).toMatchObject({ film_name: "Other PPF", zeft_film: false, customer_name: null, customer_phone: null, customer_email: null });
    expect(screen.getByTestId("job-warranty").textContent).toBe(`Other PPF — ${translate("roll {serial}", { serial: "R-77" })}, ${translate("batch {batch}", { batch: "B2" })}`);

    // The chip shows the record as it was kept.
    await click(screen.getByTestId("job-warranty"));
    expect(screen.getByTestId("warranty-recorded")).toBeTruthy();
    expect(screen.queryByTestId("warranty-record")).toBeNull();
    expect((screen.getByTestId("warranty-film") as HTMLInputElement).value).toBe("Other PPF");
    fireEvent.mouseDown(screen.getByTestId("warranty-backdrop"));
    expect(screen.queryByTestId("warranty-recorded")).toBeNull();

    fireEvent.change(screen.getByTestId("job-status"), { target: { value: "in_work" } });
    await vi.waitFor(() => expect((screen.getByTestId("job-status") as HTMLSelectElement).value).toBe("in_work"), { timeout: 10_000 });
    fireEvent.change(screen.getByTestId("job-status"), { target: { value: "done" } });
    await vi.waitFor(() => expect((screen.getByTestId("job-status") as HTMLSelectElement).value).toBe("done"), { timeout: 10_000 });
    expect(screen.queryByTestId("warranty-record")).toBeNull();
  });

  it("opened on one job shows that job's details once the list has loaded", async () => {
    page();
    await createJob("Golf 7 — Anna");
    const id = currentJobStore.getState().job!.id;
    cleanup();
    render(<JobsPage active openJobId={id} onOpenPattern={() => {}} onShowCatalog={() => {}} />);
    await vi.waitFor(() => expect(screen.getByTestId("job-details")).toBeTruthy(), { timeout: 10_000 });
  });

  it("reports a refused status change, and the card keeps its status", async () => {
    page();
    await createJob("Golf 7 — Anna");
    await fault(url, { path: "/rpc/set_project_status", times: 1, status: 403, body: { code: "42501", message: "permission denied" } });
    fireEvent.change(screen.getByTestId("job-status"), { target: { value: "quoted" } });
    await vi.waitFor(() => expect(notices().some((t) => t.startsWith(translate("Changing the status")))).toBe(true), { timeout: 10_000 });
    expect((screen.getByTestId("job-status") as HTMLSelectElement).value).toBe("new");
  });

  it("opens a car with two kits in the catalogue, filtered, and one with a single kit in a tab", async () => {
    const { opened, catalog } = page();
    await createJob("Golf — Boris", { "job-make": "Volkswagen", "job-model": "Golf" });
    await click(screen.getByTestId("job-open-vehicle"));
    expect(catalog).toHaveBeenCalledTimes(1);
    expect(catalogueBrowserStore.getState().filters).toMatchObject({ make: "Volkswagen", model: "Golf" });
    expect(opened).toEqual([]);
    catalogueBrowserStore.getState().setFilter("make", anyValue);

    await createJob("Polo — Vera", { "job-make": "volkswagen", "job-model": "polo" });
    const polo = await vi.waitFor(
      () => {
        const card = screen.getAllByTestId("job-card").find((c) => c.textContent?.includes("Polo — Vera"));
        expect(card?.querySelector("[data-testid=job-open-vehicle]")).toBeTruthy();
        return card!;
      },
      { timeout: 10_000 },
    );
    await click(polo.querySelector("[data-testid=job-open-vehicle]")!);
    expect(opened).toEqual(["k3"]);
  });

  it("shows an old quote note's parsed lines, and its proposal cannot be reprinted", async () => {
    page();
    await createJob("Golf 7 hood");
    const job = (await client.files.listProjects())[0]!;
    await client.jobs.addNote({ body: englishQuoteBody, projectId: job.id, costAmount: 208.98 });
    cleanup();
    page();
    await vi.waitFor(() => expect(screen.getAllByTestId("job-card")).toHaveLength(1), { timeout: 10_000 });
    await click(screen.getByTestId("job-card").querySelector(".jobs__name")!);
    await vi.waitFor(() => expect(screen.queryByTestId("job-quote")).not.toBeNull(), { timeout: 10_000 });
    await click(screen.getByTestId("job-quote"));
    expect(screen.getByTestId("job-quote-old").textContent).toBe(translate("Saved before this program kept the proposal itself, so there are no part pictures — everything else is as it was written."));
    expect(screen.getAllByTestId("job-quote-line").map((l) => l.firstChild?.textContent)).toEqual(["Hood", "Mirror caps", "Door cup", "Headlight tint"]);
    const print = screen.getByTestId("job-quote-print") as HTMLButtonElement;
    expect(print.disabled).toBe(true);
    expect(print.title).toBe(translate("This quote was saved before the proposal itself was kept, so there is no paper to reprint — only the text below."));
  });
  it("shows a quote kept with its proposal, with its settlement, and offers to reprint it", async () => {
    page();
    await createJob("Golf 7 wrap");
    const job = (await client.files.listProjects())[0]!;
    const quote = {
      sections: [{ name: "Front", lines: [{ name: "Hood", paths: ["M0 0L10 0L10 5Z"], box: { x: 0, y: 0, w: 10, h: 5 }, price: 120, film: null }] }],
      today: "2026-12-01T10:00:00.000Z",
      shop: { title: "Wrap Shop", legalLine: null, address: null, phone: null, email: null, website: null, terms: null, validDays: null },
      language: "en",
      terms: null,
      jobId: job.id,
      customer: null,
      currency: "USD",
      comment: "Monday",
    };
    await client.jobs.addNote({ body: "Quote - Golf 7 wrap", projectId: job.id, costAmount: 120, quote });
    cleanup();
    page();
    await vi.waitFor(() => expect(screen.getAllByTestId("job-card")).toHaveLength(1), { timeout: 10_000 });
    await click(screen.getByTestId("job-card").querySelector(".jobs__name")!);
    await vi.waitFor(() => expect(screen.queryByTestId("job-quote")).not.toBeNull(), { timeout: 10_000 });
    expect(screen.getByTestId("job-quote").textContent).toContain(translate("{n} line(s)", { n: 1 }));
    await click(screen.getByTestId("job-quote"));
    expect(screen.getAllByTestId("job-quote-saved-line").map((l) => l.textContent)).toEqual([expect.stringContaining("Hood")]);
    expect(screen.getByTestId("job-quote-settlement").textContent).toContain("Total");
    expect(screen.queryByTestId("job-quote-old")).toBeNull();
    expect((screen.getByTestId("job-quote-print") as HTMLButtonElement).disabled).toBe(false);
  });
});
