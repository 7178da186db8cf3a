// Photo from Phone against the service stand-in: photos uploaded for shop
// Beta are listed, picked, marked placed and removed; faults come from the
// stand-in's test controls.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type BaseSeed } from "../../../standin/testing/index";
import { ruDictionary } from "../../foundation/ruDictionary";
import { translate, type TextVars } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient, type ServiceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { PhotoFromPhoneDialog } from "./PhotoFromPhoneDialog";

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
let seed: BaseSeed;
let client: ServiceClient;

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

/** An IntersectionObserver that reports nothing until the test scrolls an element into view. */
class FakeObserver {
  static all: FakeObserver[] = [];
  watched: Element[] = [];
  constructor(private readonly report: (entries: Array<{ isIntersecting: boolean; target: Element }>) => void) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.watched.push(el);
  }
  disconnect() {
    this.watched = [];
  }
  static scrollIntoView(el: Element) {
    for (const o of FakeObserver.all) if (o.watched.includes(el)) o.report([{ isIntersecting: true, target: el }]);
  }
}

const ids = { hood: "11111111-1111-4111-8111-111111111111", plain: "22222222-2222-4222-8222-222222222222" };

/** Shop Beta with two photos from its phone: "hood" (PNG) and one without a note (JPEG). */
async function seedPhotos(): Promise<void> {
  await client.photos.upload({ bytes: new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2]), contentType: "image/png", note: "hood" }, ids.hood);
  await client.photos.upload({ bytes: new Uint8Array([0xff, 0xd8, 0xff, 3, 4, 5, 6]), contentType: "image/jpeg" }, ids.plain);
}

function show(onPick: (file: File) => unknown = () => {}) {
  const onClose = vi.fn();
  const pick = vi.fn(onPick);
  render(<PhotoFromPhoneDialog onPick={pick} onClose={onClose} />);
  return { onClose, pick };
}

const row = (id: string) => document.querySelector<HTMLElement>(`[data-photo="${id}"]`)!;
const pickButton = (id: string) => within(row(id)).getByTitle(ru("Place under the drawing for tracing"));
const requests = async () => (await log(url)).map((e) => e.path);

beforeEach(async () => {
  seed = await reset(url, { seed: "base" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  client = serviceClient()!;
  await client.auth.signIn(seed.accounts.betaOwner.email, seed.password);
  FakeObserver.all = [];
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  resetServiceClientForTests(null);
});

describe("Photo from Phone", () => {
  it("hands a noted PNG on as <note>.png and an unnoted JPEG as phone-photo.jpg, marks each placed and closes", async () => {
    await seedPhotos();
    for (const [id, name, type, bytes] of [
      [ids.hood, "hood.png", "image/png", [0x89, 0x50, 0x4e, 0x47, 1, 2]],
      [ids.plain, "phone-photo.jpg", "image/jpeg", [0xff, 0xd8, 0xff, 3, 4, 5, 6]],
    ] as const) {
      const { onClose, pick } = show();
      await waitFor(() => expect(row(id)).toBeTruthy());
      expect(within(row(id)).getByText(ru("new"))).toBeTruthy();
      fireEvent.click(pickButton(id));
      await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
      const file = pick.mock.calls[0]![0];
      expect([file.name, file.type]).toEqual([name, type]);
      expect([...new Uint8Array(await file.arrayBuffer())]).toEqual(bytes);
      cleanup();
    }
    const listed = await client.photos.list();
    expect(listed.map((p) => p.placedAt)).toEqual([expect.any(String), expect.any(String)]);

    show();
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
    expect(within(row(ids.hood)).getByText(ru("opened before"))).toBeTruthy();
  });

  it("shows the note with its time, or the time alone, and downloads a thumbnail only once it is in view", async () => {
    await seedPhotos();
    show();
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
    expect(row(ids.hood).querySelector(".phone__name")!.textContent).toBe("hood");
    expect(row(ids.hood).querySelector(".phone__time")!.textContent).not.toBe("");
    expect(row(ids.plain).querySelector(".phone__name")!.textContent).toMatch(/\d/);
    expect(row(ids.plain).querySelector(".phone__time")).toBeNull();

    // Nothing yet; and the one download listed once the plain photo is in view is its own.
    expect((await requests()).filter((p) => p.startsWith("/storage/shop-photos/download/"))).toEqual([]);
    await act(async () => FakeObserver.scrollIntoView(within(row(ids.plain)).getByTestId("phone-thumb")));
    await waitFor(() => expect(row(ids.plain).querySelector("img")).toBeTruthy());
    expect((await requests()).filter((p) => p.startsWith("/storage/shop-photos/download/"))).toEqual([
      `/storage/shop-photos/download/${seed.shops.beta}/${ids.plain}.jpg`,
    ]);
    expect(row(ids.hood).querySelector("img")).toBeNull();
  });

  it("disables every button while a pick is in progress and shows Opening…", async () => {
    await seedPhotos();
    let release!: () => void;
    const { onClose } = show(() => new Promise<void>((done) => (release = done)));
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
    fireEvent.click(pickButton(ids.hood));
    await waitFor(() => expect(within(row(ids.hood)).getByText(ru("Opening…"))).toBeTruthy());
    await waitFor(() => expect(release).toBeTypeOf("function"));
    const buttons = screen.getAllByRole("button");
    expect(buttons.length).toBeGreaterThan(3);
    expect(buttons.filter((b) => !(b as HTMLButtonElement).disabled)).toEqual([]);
    await act(async () => release());
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });

  it("closes even when the service refuses to mark the photo placed", async () => {
    await seedPhotos();
    await fault(url, { path: "/rpc/mark_shop_photo_placed", status: 503, body: { message: "database is down" } });
    const { onClose, pick } = show();
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
    fireEvent.click(pickButton(ids.hood));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(pick).toHaveBeenCalledTimes(1);
    expect((await requests()).filter((p) => p === "/rpc/mark_shop_photo_placed")).toHaveLength(1);
  });

  it("shows a refused download's message and stays open with the list", async () => {
    await seedPhotos();
    await fault(url, { path: "/storage/shop-photos/download/*", status: 503, body: { message: "storage is down" } });
    const { onClose, pick } = show();
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
    fireEvent.click(pickButton(ids.hood));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe(ru("Something went wrong on our side."));
    expect(onClose).not.toHaveBeenCalled();
    expect(pick).not.toHaveBeenCalled();
    expect(pickButton(ids.hood)).toHaveProperty("disabled", false);
    expect(row(ids.plain)).toBeTruthy();
  });

  it("shows Place Photo's failure in the dialog, which stays, and marks nothing placed", async () => {
    await seedPhotos();
    const { onClose } = show(() => {
      throw new Error("That file is not a photo this program can read (JPG or PNG).");
    });
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
    fireEvent.click(pickButton(ids.hood));
    expect((await screen.findByRole("alert")).textContent).toBe(ru("That file is not a photo this program can read (JPG or PNG)."));
    expect(onClose).not.toHaveBeenCalled();
    expect((await requests()).includes("/rpc/mark_shop_photo_placed")).toBe(false);
  });

  it("removes a photo from the service and the list with ×", async () => {
    await seedPhotos();
    show();
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
    fireEvent.click(within(row(ids.hood)).getByTitle(ru("Delete from the account")));
    await waitFor(() => expect(row(ids.hood)).toBeNull());
    expect(row(ids.plain)).toBeTruthy();
    expect((await client.photos.list()).map((p) => p.id)).toEqual([ids.plain]);
  });

  it("says how to take a photo when there is none, and Refresh lists again", async () => {
    show();
    expect(screen.getByText(ru("Loading…"))).toBeTruthy();
    expect(
      await screen.findByText(
        ru("No photos from the phone yet. On the shop's phone, open {address}, take a photo on the Photos tab, and it is listed here.", {
          address: "https://zeft.app/phone",
        }),
      ),
    ).toBeTruthy();
    await seedPhotos();
    fireEvent.click(screen.getByRole("button", { name: ru("Refresh") }));
    await waitFor(() => expect(row(ids.hood)).toBeTruthy());
  });

  it("shows a failed listing's message", async () => {
    await fault(url, { path: "/rpc/my_shop_photos", status: 503, body: { message: "database is down" } });
    show();
    expect((await screen.findByRole("alert")).textContent).not.toBe("");
  });

  it("asks to sign in first when there is no service, and Close closes", async () => {
    resetServiceClientForTests({ url: "" });
    const { onClose } = show();
    expect(screen.getByText(ru("Sign in to the pattern server first."))).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: ru("Close") }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
