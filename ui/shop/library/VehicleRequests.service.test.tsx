// The vehicle request block of the library against the service stand-in: the
// count with its most telling state, the list, the form's checks, and sending
// with photographs, one of which the stand-in refuses.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type ShareSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { requestDate } from "./requests";
import { VehicleRequests, type RequestPrefill } from "./VehicleRequests";

const url = inject("standinUrl");
// Every step goes through the stand-in's database: allow for a busy machine.
configure({ asyncUtilTimeout: 10_000 });
const t = translate;
let seed: ShareSeed;
let mark = 0;

const noFilters: RequestPrefill = { make: null, model: null, year: null };

async function signInAs(email: string) {
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(email, seed.password);
  mark = (await log(url)).length;
}

beforeEach(async () => {
  seed = await reset(url, { seed: "shares" });
  await signInAs(seed.accounts.alphaOwner.email);
  noticeStore.setState({ notices: [] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  resetServiceClientForTests(null);
});

const sent = async (path: string) => (await log(url)).slice(mark).filter((r) => r.path.startsWith(path));
const countButton = () => screen.queryByTitle(t("What ZEFT has done with the vehicles this shop has asked for"));
const findCount = () =>
  waitFor(() => {
    const button = countButton();
    if (button === null) throw new Error("no request count yet");
    return button;
  });
const requestButton = () => screen.getByText(t("Request a vehicle"), { selector: "button" });
const field = (label: string) => screen.getByText(t(label), { selector: ".fields__label" }).parentElement!.querySelector("input, textarea") as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const sendButton = () => screen.getByText(t("Send to ZEFT"), { selector: "button" }) as HTMLButtonElement;

function choosePhoto(side: string, file: File) {
  const input = document.querySelector<HTMLInputElement>(`input[type=file][data-side="${side}"]`)!;
  fireEvent.change(input, { target: { files: [file] } });
}

describe("the request count and list", () => {
  it("counts the shop's requests with the most telling state, and lists them newest first with their facts", async () => {
    const drawn = (await serviceClient()!.files.listPatternRequests()).find((r) => r.id === seed.requests.drawn)!;
    mark = (await log(url)).length;
    render(<VehicleRequests prefill={noFilters} />);
    const count = await findCount();
    expect(count.textContent).toBe(t("{n} request(s) · {state}", { n: 2, state: t("drawn") }));
    expect(document.querySelector(".vreq__panel")).toBeNull();

    fireEvent.click(count);
    const items = await waitFor(() => {
      const found = [...document.querySelectorAll<HTMLElement>(".vreq__item")];
      expect(found).toHaveLength(2);
      return found;
    });
    expect(items.map((i) => i.dataset.request)).toEqual([seed.requests.waiting, seed.requests.drawn]);
    expect(within(items[0]!).getByText("Haval Jolion 2021")).toBeTruthy();
    expect(within(items[0]!).getByText(t("waiting for ZEFT"))).toBeTruthy();
    expect(items[0]!.querySelector(".vreq__facts")!.textContent).toMatch(new RegExp(` · ${t("photos: {n}", { n: 2 }).replace(/[()]/g, "\\$&")}$`));
    expect(within(items[1]!).getByText("Lada Vesta SW Cross 2017–2022")).toBeTruthy();
    expect(within(items[1]!).getByText(t("drawn — look for it in the library"))).toBeTruthy();
    expect(items[1]!.querySelector(".vreq__facts")!.textContent).toBe(
      [t("filed {date}", { date: requestDate(drawn.createdAt) }), t("answered {date}", { date: requestDate(drawn.decidedAt!) })].join(" · "),
    );
    expect(screen.getByText(t("ZEFT answers in the library. A drawn kit appears in the catalogue — press Refresh if it is not there yet."))).toBeTruthy();

    // Opening reads the list again; closing does not.
    await waitFor(async () => expect(await sent("/rpc/my_pattern_requests")).toHaveLength(2));
    fireEvent.click(count);
    expect(document.querySelector(".vreq__panel")).toBeNull();
    fireEvent.click(count);
    await waitFor(async () => expect(await sent("/rpc/my_pattern_requests")).toHaveLength(3));
  });

  it("names a declined request's reason, and an in-progress one as being drawn", async () => {
    await signInAs(seed.accounts.betaOwner.email);
    render(<VehicleRequests prefill={noFilters} />);
    const count = await findCount();
    expect(count.textContent).toBe(t("{n} request(s) · {state}", { n: 2, state: t("declined") }));
    fireEvent.click(count);
    await screen.findByText(t("declined — {why}", { why: "The same body as the JAC JS4 kit already in the library" }));
    expect(screen.getByText(t("being drawn"))).toBeTruthy();
  });

  it("shows no count when the list cannot be read, and says nothing about it", async () => {
    await fault(url, { path: "/rpc/my_pattern_requests", status: 500, body: { message: "down" } });
    render(<VehicleRequests prefill={noFilters} />);
    await waitFor(async () => expect(await sent("/rpc/my_pattern_requests")).toHaveLength(1));
    expect(countButton()).toBeNull();
    expect(requestButton()).toHaveProperty("disabled", false);
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("is disabled, with its reason, in a build without a service", () => {
    resetServiceClientForTests({ url: "" });
    render(<VehicleRequests prefill={noFilters} />);
    expect(requestButton()).toHaveProperty("disabled", true);
    expect(requestButton().title).toBe(t("This build names no ZEFT service, so a vehicle cannot be requested from here."));
    expect(countButton()).toBeNull();
  });
});

describe("the request form", () => {
  async function openForm(prefill: RequestPrefill = noFilters) {
    render(<VehicleRequests prefill={prefill} />);
    await findCount();
    fireEvent.click(requestButton());
    return screen.getByRole("dialog");
  }

  it("starts from the filters and names what is still needed; a two-digit year is not a year", async () => {
    await openForm({ make: "Kia", model: null, year: 2024 });
    expect(field("Make").value).toBe("Kia");
    expect(field("Year").value).toBe("2024");
    expect(field("Year").placeholder).toBe("2024");
    expect(field("Through").placeholder).toBe(t("optional"));
    const needed = (what: string[]) => t("Still needed: {what}.", { what: what.map((w) => t(w)).join(", ") });
    expect(screen.getByText(needed(["Model"]))).toBeTruthy();
    expect(sendButton().disabled).toBe(true);

    type("Model", "Rio");
    type("Year", "24");
    expect(screen.getByText(needed(["Year"]))).toBeTruthy();
    expect(sendButton().disabled).toBe(true);
    type("Make", "   ");
    expect(screen.getByText(needed(["Make", "Year"]))).toBeTruthy();
    type("Make", "Kia");
    type("Year", "20a19");
    expect(field("Year").value).toBe("2019");
    expect(screen.queryByText(/Still needed|Ещё нужно/)).toBeNull();
    expect(sendButton().disabled).toBe(false);
  });

  it("files trimmed texts and numeric years, sends the photographs front, rear, side, and says which one did not upload", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    const dialog = await openForm({ make: "Chery", model: "Tiggo 7", year: null });
    type("Sub-model", "  Pro Max ");
    type("Trim", "   ");
    type("Year", "2023");
    type("Anything else the designer should know", "  bumper and hood\n");
    // Chosen out of order; they go front, rear, side.
    choosePhoto("side", new File([new Uint8Array([1, 2, 3, 4])], "side.png", { type: "image/png" }));
    choosePhoto("front", new File([new Uint8Array([5, 6, 7])], "front.jpg", { type: "image/jpeg" }));
    choosePhoto("rear", new File([new Uint8Array([8, 9])], "rear"));
    expect(within(dialog).getByText(t("Replace — {side}", { side: t("rear") })).parentElement!.textContent).toBe(`✓${t("Replace — {side}", { side: t("rear") })}`);
    expect(within(dialog).queryByText(t("Add a photo — {side}", { side: t("front") }))).toBeNull();

    await fault(url, { path: "/storage/pattern-requests/upload/*", skip: 1, status: 500, body: { message: "disk full" } });
    mark = (await log(url)).length;
    fireEvent.click(sendButton());
    const said = t("Sent, but the {sides} photo did not upload — the request itself is filed.", { sides: t("rear") });
    await screen.findByText(said);
    const reads = (await sent("/rpc/my_pattern_requests")).length;

    // The sentence stays 2,500 ms, then the form closes and the list is read again.
    act(() => {
      vi.advanceTimersByTime(2100);
    });
    expect(screen.getByRole("dialog")).toBeTruthy();
    act(() => {
      vi.advanceTimersByTime(400);
    });
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(async () => expect((await sent("/rpc/my_pattern_requests")).length).toBe(reads + 1));
    await waitFor(() => expect(countButton()!.textContent).toBe(t("{n} request(s) · {state}", { n: 3, state: t("drawn") })));

    const submits = await sent("/rpc/submit_pattern_request");
    expect(submits.map((r) => r.body)).toEqual([
      { p_make: "Chery", p_model: "Tiggo 7", p_year_start: 2023, p_year_end: null, p_sub_model: "Pro Max", p_trim: null, p_area: null, p_note: "bumper and hood" },
    ]);
    const uploads = await sent("/storage/pattern-requests/upload/");
    expect(uploads.map((r) => [r.bodySize, r.headers["content-type"], r.status])).toEqual([
      [3, "image/jpeg", 200],
      [2, "image/jpeg", 500],
      [4, "image/png", 200],
    ]);
    expect((await sent("/rpc/attach_pattern_request_photo")).map((r) => (r.body as { p_kind: string }).p_kind)).toEqual(["front", "side"]);
    const filed = (await serviceClient()!.files.listPatternRequests()).find((r) => r.make === "Chery");
    expect(filed).toMatchObject({ model: "Tiggo 7", yearStart: 2023, yearEnd: null, status: "pending" });
    expect(filed!.photos.map((p) => p.kind)).toEqual(["front", "side"]);
  });

  it("says so plainly when every photograph uploads, and names all the failed sides together", async () => {
    const dialog = await openForm({ make: "Kia", model: "Rio", year: 2019 });
    choosePhoto("front", new File([new Uint8Array([1])], "f.jpg", { type: "image/jpeg" }));
    fireEvent.click(sendButton());
    await within(dialog).findByText(t("Sent. ZEFT will answer in the library, and you can see it here."));
    cleanup();

    const again = await openForm({ make: "Kia", model: "Rio", year: 2020 });
    for (const side of ["front", "rear", "side"]) choosePhoto(side, new File([new Uint8Array([1])], `${side}.jpg`, { type: "image/jpeg" }));
    await fault(url, { path: "/rpc/attach_pattern_request_photo", skip: 0, times: 1, status: 500, body: { message: "no" } });
    await fault(url, { path: "/storage/pattern-requests/upload/*", skip: 2, status: 500, body: { message: "no" } });
    fireEvent.click(sendButton());
    await within(again).findByText(t("Sent, but the {sides} photos did not upload — the request itself is filed.", { sides: `${t("front")} ${t("and")} ${t("side")}` }));
  });

  it("shows a refused request inside the form and keeps what was typed", async () => {
    const dialog = await openForm({ make: "Kia", model: "Rio", year: 2019 });
    type("Through", "2015");
    fireEvent.click(sendButton());
    await within(dialog).findByRole("alert");
    expect(within(dialog).getByRole("alert").textContent).toBe(t("The last model year 2015 comes before the first, 2019."));
    expect(field("Through").value).toBe("2015");
    expect(sendButton().disabled).toBe(false);
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("closes on Cancel without sending anything", async () => {
    await openForm({ make: "Kia", model: "Rio", year: 2019 });
    fireEvent.click(screen.getByText(t("Cancel")));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(await sent("/rpc/submit_pattern_request")).toEqual([]);
  });
});
