// The Account face and its cards against the service stand-in (the base seed
// with rolls, a project, two cuts and a download made by Alpha's owner): what
// each card shows, a refused log read, the notes search and a cut row that
// names two drawings.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, inject, it, vi } from "vitest";
import { fault, reset, type BaseSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { formatRollLength } from "../../foundation/units";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import type { JobNote } from "../../service/records";
import { sessionStore } from "../../service/session";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { CutRecordCard, JobNotesCard, noNotesText, notesDelayMs } from "./cards";
import { emptyDashboard, homeText, type LogRow } from "./dashboard";
import { HomeFace } from "./HomeFace";
import { seedHomeRecords, type HomeRecords } from "./testing/seedHome";

const url = inject("standinUrl");
const t = homeText;
configure({ asyncUtilTimeout: 10_000 });

async function start(): Promise<{ seed: BaseSeed; records: HomeRecords }> {
  const seed = await reset(url, { seed: "base" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  const records = await seedHomeRecords(serviceClient()!);
  sessionStore.setState({
    user: { id: seed.accounts.alphaOwner.id, email: seed.accounts.alphaOwner.email, shopId: seed.shops.alpha, shopName: "Alpha Wraps", role: "owner", mustChangePassword: false },
  });
  return { seed, records };
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  noticeStore.getState().clear();
  sessionStore.setState({ user: null });
  resetServiceClientForTests(null);
});

const card = (id: string) => screen.getByTestId(id);

describe("the Account face", () => {
  it("shows the shop's cuts, projects, rolls and notes, names as text", async () => {
    const { records } = await start();
    const openJob = vi.fn();
    render(<HomeFace active onOpenJob={openJob} onSeeAllCuts={() => {}} />);
    await waitFor(() => expect(card("cut-record").querySelectorAll("tr[data-row]")).toHaveLength(3));
    expect(card("home-face").getAttribute("data-face")).toBe("ready");
    expect(screen.getByText("Alpha Wraps")).toBeTruthy();

    // The cut record: newest first, a download tagged, the file name of a row shown as text.
    const cuts = card("cut-record");
    expect(within(cuts).getByText(t("Download"))).toBeTruthy();
    const failed = cuts.querySelector(`tr[data-row="${records.cuts.failed}"]`)!;
    expect(failed.textContent).toContain("<b>hood</b>.svg");
    expect(failed.querySelector("b")).toBeNull();
    // The record's state in the window's language.
    expect(failed.textContent).toContain(t("failed"));
    expect(within(cuts).getByText(t("The exact map of a cut is kept until the program closes. For an older cut, open the drawing and use Cut → Print Layout — it prints the drawing as it is today."))).toBeTruthy();

    // The rolls: one low of the two active ones, the inactive one badged; on hand 21.5 yd.
    const rolls = card("rolls");
    expect(rolls.querySelectorAll("tr[data-roll]")).toHaveLength(3);
    expect(within(rolls).getByText(t("{n} low", { n: 1 }))).toBeTruthy();
    expect(within(rolls).getByText(t("inactive"))).toBeTruthy();
    expect(within(card("on-hand")).getByText(formatRollLength(21.5))).toBeTruthy();
    expect(within(card("on-hand")).getByText(t("{n} roll(s) running low", { n: 1 }))).toBeTruthy();

    // The project opens in the Jobs face.
    fireEvent.click(within(card("projects")).getByText("Ivanov Camry"));
    expect(openJob).toHaveBeenCalledWith(records.project);

    // No notes yet: the sentence points at the Quote dialog.
    await waitFor(() => expect(within(card("job-notes")).getByText(t(noNotesText))).toBeTruthy());
    expect(noNotesText).toBe("No job or cost notes recorded yet. One is written from the editor — File → Quote…, then Save to Job/Cost Notes.");
  });

  it("shows a refused log read in its card and the rolls all the same", async () => {
    await start();
    await fault(url, { path: "/table/cut_jobs", status: 500, body: { message: "relation is locked" }, times: 2 });
    render(<HomeFace active onOpenJob={() => {}} onSeeAllCuts={() => {}} />);
    await waitFor(() => expect(card("rolls").querySelectorAll("tr[data-roll]")).toHaveLength(3));
    await waitFor(() => expect(card("cut-record").querySelector(".hcard__error")).not.toBeNull());
    const shown = card("cut-record").querySelector(".hcard__error")!.textContent!;
    expect(shown.startsWith(`${t("The activity log")} — `)).toBe(true);
    expect(card("cut-record").querySelectorAll("tr[data-row]")).toHaveLength(0);
  });
});

function note(id: string, body: string): JobNote {
  return { id, shop_id: "s", project_id: null, cut_job_id: null, body, cost_amount: 120.5, currency: null, created_by: null, created_at: "2026-06-01T10:00:00Z", updated_at: "2026-06-01T10:00:00Z" };
}

describe("the notes search", () => {
  const ready = () => emptyDashboard({ configured: true, signedIn: true, hasShop: true });

  it("asks once, for the last text, 350 ms after the last key", async () => {
    resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const search = vi.spyOn(serviceClient()!.jobs, "searchNotes").mockResolvedValue([]);
    render(<JobNotesCard data={ready()} active />);
    expect(search).toHaveBeenCalledTimes(1);
    expect(search).toHaveBeenLastCalledWith({ term: null, limit: 25 });
    const field = screen.getByRole("searchbox");
    for (const text of ["F4", "F43", "F430"]) {
      fireEvent.change(field, { target: { value: text } });
      await act(async () => vi.advanceTimersByTime(100));
    }
    await act(async () => vi.advanceTimersByTime(notesDelayMs - 101));
    expect(search).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(search).toHaveBeenCalledTimes(2);
    expect(search).toHaveBeenLastCalledWith({ term: "F430", limit: 25 });
  });

  it("ignores an older answer that arrives last, and shows notes as text", async () => {
    resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    const answers: Array<(notes: JobNote[]) => void> = [];
    vi.spyOn(serviceClient()!.jobs, "searchNotes").mockImplementation(() => new Promise((done) => answers.push(done)));
    render(<JobNotesCard data={ready()} active />);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "F430" } });
    await waitFor(() => expect(answers).toHaveLength(2), { timeout: 2000 });
    await act(async () => answers[1]!([note("new", "F430 front clip\n<img src=x onerror=alert(1)>")]));
    await act(async () => answers[0]!([note("old", "Old answer")]));
    expect(screen.queryByText("Old answer")).toBeNull();
    expect(screen.getByText("F430 front clip")).toBeTruthy();
    expect(screen.getByText(t("Notes matching “{what}”.", { what: "F430" }), { exact: false })).toBeTruthy();
    fireEvent.click(screen.getByText(t("Show the whole note")));
    expect(document.querySelector(".hnote__body")!.textContent).toContain("<img src=x onerror=alert(1)>");
    expect(document.querySelector(".hnote img")).toBeNull();
  });
});

describe("a cut row naming two drawings", () => {
  it("is not opened and says why", async () => {
    resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    const files = serviceClient()!.files;
    const pattern = (id: string, library: string) => ({ id, make: "BMW", model: "X5", year_start: 2019, year_end: null, area: "exterior", library_id: library });
    vi.spyOn(files, "searchPatterns").mockResolvedValue([pattern("p1", "lib-ppf"), pattern("p2", "lib-wrap")] as never);
    vi.spyOn(files, "listLibraries").mockResolvedValue([
      { id: "lib-ppf", name: "PPF" },
      { id: "lib-wrap", name: "Wrap" },
    ] as never);
    const row: LogRow = { id: "r1", action: "cut", started_at: "2026-06-01T10:00:00Z", status: "done", area_sqft: 4, material_used_yd: 1, filename: null, pattern_name: "BMW X5", library_name: "Tint" };
    render(<CutRecordCard data={{ ...emptyDashboard({ configured: true, signedIn: true, hasShop: true }), jobs: [row] }} loading={false} />);
    fireEvent.click(document.querySelector('tr[data-row="r1"]')!);
    await waitFor(() => expect(noticeStore.getState().notices).toHaveLength(1));
    expect(noticeStore.getState().notices[0]!.text).toBe(t("This row names {n} drawings in the catalogue, so it is not opened — open the right one from the catalogue.", { n: 2 }));
  });
});

