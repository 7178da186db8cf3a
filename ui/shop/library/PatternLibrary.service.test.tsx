// The pattern library against the service stand-in: filters and their
// cascade, the year list, search and chips, the own-file actions with their
// questions and failures, the artwork plates and the full-page view.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type PatternSeed } from "../../../standin/testing/index";
import { askStore } from "../../foundation/ask";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { catalogueBrowserStore, defaultVehicleFilter } from "../../service/documents/browserStore";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { forgetArtworkForTests } from "./artwork";
import { importFileEvent } from "./importChooser";
import { PatternLibrary } from "./PatternLibrary";

const url = inject("standinUrl");
let seed: PatternSeed;
let mark = 0;
const t = translate;

beforeEach(async () => {
  seed = await reset(url, { seed: "patterns" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  patternCatalogue.clear();
  forgetArtworkForTests();
  catalogueBrowserStore.setState({ rows: null, loading: false, error: null, filters: { ...defaultVehicleFilter }, picked: null, showPutAway: false });
  noticeStore.setState({ notices: [] });
  askStore.setState({ pending: null });
  if (!URL.createObjectURL) URL.createObjectURL = () => "blob:test";
  mark = (await log(url)).length;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetServiceClientForTests(null);
});

const sent = async (prefix: string) => (await log(url)).slice(mark).filter((r) => r.path.startsWith(prefix));

async function showLibrary(onOpen: (entry: CatalogueEntry) => void = () => {}) {
  render(<PatternLibrary onOpen={onOpen} openPatternIds={[seed.own.transit]} />);
  await screen.findByText("Transit van kit");
}

const rowOf = (id: string) => document.querySelector<HTMLTableRowElement>(`tr[data-pattern="${id}"]`);
const shownIds = () => [...document.querySelectorAll<HTMLTableRowElement>("tr[data-pattern]")].map((r) => r.dataset.pattern);
const select = (label: string) => screen.getByLabelText<HTMLSelectElement>(t(label));
const options = (label: string) => [...select(label).options].map((o) => o.textContent);
const choose = (label: string, value: string) => fireEvent.change(select(label), { target: { value } });

/** Answers the pending question once it is asked. */
async function answer(value: boolean | string | null) {
  await waitFor(() => expect(askStore.getState().pending).not.toBeNull());
  act(() => askStore.getState().answer(value));
}

describe("filters", () => {
  it("keeps the model choice off until a make is chosen, and a make resets everything below it", async () => {
    await showLibrary();
    expect(select("Model").disabled).toBe(true);
    expect(options("Model")).toEqual([t("Choose a make first")]);
    expect(options("Body")).toEqual([t("Choose a model first")]);
    choose("Make", "Toyota");
    expect(select("Model").disabled).toBe(false);
    expect(options("Model")).toEqual([t("All"), "Camry", "Corolla", "RAV4"]);
    choose("Model", "Corolla");
    expect(options("Body")).toEqual([t("All"), "Hatchback", "Sedan"]);
    expect(options("Trim")).toEqual([t("None recorded")]);
    choose("Body", "Sedan");
    choose("Year", "2020");
    fireEvent.change(screen.getByLabelText(t("Search")), { target: { value: "hood" } });
    expect(shownIds()).toEqual([seed.library.corolla500]);
    choose("Make", "Volkswagen");
    expect(catalogueBrowserStore.getState().filters).toEqual({ ...defaultVehicleFilter, make: "Volkswagen" });
    expect(shownIds()).toEqual([seed.library.polo]);
  });

  it("lists open-ended entries under every year to next year, closed ones only under their years", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2027-06-15T12:00:00Z"));
    await showLibrary();
    const years = options("Year").slice(1).map(Number);
    expect(years[0]).toBe(2028);
    expect(years).toEqual([...years].sort((a, b) => b - a));
    const yearsShowing = (id: string) =>
      years.filter((year) => {
        choose("Year", String(year));
        return shownIds().includes(id);
      });
    expect(yearsShowing(seed.library.rav4)).toEqual(Array.from({ length: 10 }, (_, i) => 2028 - i));
    expect(yearsShowing(seed.library.x5)).toEqual([2017, 2016, 2015]);
  });

  it("finds an upper-case part number by a lower-case search, and a chip drops only its filter", async () => {
    await showLibrary();
    fireEvent.change(screen.getByLabelText(t("Search")), { target: { value: "  tc-hood " } });
    expect(shownIds()).toEqual([seed.library.camry]);
    choose("Library", "ZEFT Wrap");
    fireEvent.change(screen.getByLabelText(t("Search")), { target: { value: "tc-hood" } });
    expect(screen.getByText(t("No pattern matches these filters."))).toBeTruthy();
    const chips = screen.getAllByTitle(t("Drop this filter"));
    expect(chips.map((c) => c.textContent)).toEqual([`${t("Library")}: ZEFT Wrap ×`, `${t("Search")}: “tc-hood” ×`]);
    fireEvent.click(chips[1]!);
    expect(catalogueBrowserStore.getState().filters).toMatchObject({ library: "ZEFT Wrap", query: "" });
    expect(shownIds()).toHaveLength(4);
    fireEvent.click(screen.getByText(t("Reset")));
    expect(shownIds()).toHaveLength(9);
  });

  it("shows the loading and failure states", async () => {
    await fault(url, { path: "/table/patterns_with_origin", times: 1, status: 503, body: { message: "down" } });
    render(<PatternLibrary onOpen={() => {}} openPatternIds={[]} />);
    expect(screen.getByText(t("Loading the library…"))).toBeTruthy();
    await screen.findByText(new RegExp(`^${t("Could not load the library — {why}", { why: "" })}`));
  });
});

describe("own files", () => {
  it("sends nothing for a blank new name, and replaces the row with the renamed one", async () => {
    await showLibrary();
    const row = rowOf(seed.own.transit)!;
    fireEvent.click(within(row).getByText(t("Rename")));
    await waitFor(() => expect(askStore.getState().pending).toMatchObject({ text: t("A new name for this file"), ok: t("Rename"), input: "Transit van kit" }));
    await answer("   ");
    fireEvent.click(within(row).getByText(t("Rename")));
    await answer("Fleet vans");
    await screen.findByText("Fleet vans");
    const renames = await sent("/rpc/rename_shop_pattern");
    expect(renames.map((r) => r.body)).toEqual([{ p_pattern_id: seed.own.transit, p_title: "Fleet vans" }]);
    expect(screen.queryByText("Transit van kit")).toBeNull();
  });

  it("drops a row put away while put-away files are hidden, and shows it again when they are shown", async () => {
    await showLibrary();
    fireEvent.click(within(rowOf(seed.own.fork)!).getByText(t("Put away")));
    await waitFor(() => expect(rowOf(seed.own.fork)).toBeNull());
    fireEvent.click(screen.getByLabelText(t("Show put-away files")));
    await waitFor(() => expect(rowOf(seed.own.fork)).not.toBeNull());
    expect(within(rowOf(seed.own.fork)!).getByText(t("put away"))).toBeTruthy();
    fireEvent.click(within(rowOf(seed.own.fork)!).getByText(t("Bring back")));
    await waitFor(() => expect(within(rowOf(seed.own.fork)!).queryByText(t("put away"))).toBeNull());
  });

  it("asks before deleting, then says so and drops the row", async () => {
    await showLibrary();
    fireEvent.click(within(rowOf(seed.own.fork)!).getByText(t("Delete")));
    await waitFor(() =>
      expect(askStore.getState().pending).toMatchObject({
        text: t("Delete “{name}” and every saved copy of it? This cannot be undone.", { name: "Camry hood, our cut" }),
        ok: t("Delete"),
        danger: true,
      }),
    );
    await answer(true);
    await waitFor(() => expect(rowOf(seed.own.fork)).toBeNull());
    expect(noticeStore.getState().notices.map((n) => n.text)).toContain(t("“{name}” deleted.", { name: "Camry hood, our cut" }));
  });

  it("keeps the row and reports a refused delete", async () => {
    await showLibrary();
    await fault(url, { path: "/rpc/delete_shop_pattern", times: 1, status: 500, body: { message: "busy" } });
    fireEvent.click(within(rowOf(seed.own.fork)!).getByText(t("Delete")));
    await answer(true);
    await waitFor(() => expect(noticeStore.getState().notices).toHaveLength(1));
    expect(noticeStore.getState().notices[0]!.text.startsWith(t("Delete"))).toBe(true);
    expect(rowOf(seed.own.fork)).not.toBeNull();
  });

  it("offers no own-file actions on the maker's patterns, and marks open patterns", async () => {
    await showLibrary();
    expect(within(rowOf(seed.library.camry)!).queryByText(t("Rename"))).toBeNull();
    expect(within(rowOf(seed.own.transit)!).getByText(t("open"))).toBeTruthy();
    expect(within(rowOf(seed.library.model3)!).getAllByText("—").length).toBeGreaterThanOrEqual(3);
  });
});

describe("opening and importing", () => {
  it("opens on a double-click and on Open, picks on a click, and fires the import event once", async () => {
    const opened: string[] = [];
    await showLibrary((entry) => opened.push(entry.id));
    fireEvent.click(rowOf(seed.library.x5)!);
    expect(catalogueBrowserStore.getState().picked).toBe(seed.library.x5);
    fireEvent.doubleClick(rowOf(seed.library.camry)!);
    fireEvent.click(within(rowOf(seed.library.polo)!).getByText(t("Open")));
    expect(opened).toEqual([seed.library.camry, seed.library.polo]);

    const heard = vi.fn();
    window.addEventListener(importFileEvent, heard);
    fireEvent.click(screen.getByText(t("Import a File…")));
    window.removeEventListener(importFileEvent, heard);
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe("artwork", () => {
  const plate = (what: string) => document.querySelector<HTMLElement>(`[data-plate="${what}"]`)!;

  it("asks for nothing until a row is picked, then loads each picture once over several picks", async () => {
    await showLibrary();
    expect(screen.getByText(t("Pick a vehicle to see how its parts lay out, and the car itself."))).toBeTruthy();
    for (const id of [seed.library.camry, seed.library.x5, seed.library.camry, seed.own.fork, seed.library.camry]) {
      fireEvent.click(rowOf(id)!);
      await waitFor(() => expect(document.querySelector(".art__note")?.textContent ?? "").not.toBe("…"));
    }
    await waitFor(() => expect(plate("The vehicle").querySelector("img")).not.toBeNull());
    expect(plate("Parts layout").querySelector("img")).not.toBeNull();
    const downloads = (await sent("/storage/pattern-images/download/")).map((r) => r.path).sort();
    expect(downloads).toEqual(["/storage/pattern-images/download/toyota/camry-map.png", "/storage/pattern-images/download/toyota/camry-photo.png"]);
  });

  it("says a kit has no pictures, and keeps a failed picture inside its plate", async () => {
    await showLibrary();
    fireEvent.click(rowOf(seed.library.x5)!);
    expect(within(plate("Parts layout")).getByText(t("no layout for this kit"))).toBeTruthy();
    expect(within(plate("The vehicle")).getByText(t("no photograph for this kit"))).toBeTruthy();
    fireEvent.click(rowOf(seed.library.rav4)!);
    await waitFor(() => expect(within(plate("The vehicle")).getByText(t("could not load"))).toBeTruthy());
    await waitFor(() => expect(plate("Parts layout").querySelector("img")).not.toBeNull());
    expect(within(plate("Parts layout")).queryByText(t("could not load"))).toBeNull();
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("opens a picture full page and closes it on Escape before any other key handler", async () => {
    await showLibrary();
    fireEvent.click(rowOf(seed.library.camry)!);
    const open = await within(plate("Parts layout")).findByTitle(t("{what} — open full page", { what: t("Parts layout") }));
    fireEvent.click(open);
    expect(screen.getByRole("dialog")).toBeTruthy();
    const other = vi.fn();
    window.addEventListener("keydown", other);
    document.addEventListener("keydown", other, { capture: true });
    fireEvent.keyDown(document.body, { key: "Escape" });
    window.removeEventListener("keydown", other);
    document.removeEventListener("keydown", other, { capture: true });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(other).not.toHaveBeenCalled();

    fireEvent.click(open);
    fireEvent.click(screen.getByText(t("Close (Esc)")));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
