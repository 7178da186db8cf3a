// The friends page against the service stand-in: shop Alpha with a friend
// (Beta), a friend request waiting (Gamma), files sent both ways, and the
// actions with their notices, their failures and the lists read again.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, reset, type ShareSeed } from "../../../standin/testing/index";
import { askStore } from "../../foundation/ask";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { catalogueBrowserStore, defaultVehicleFilter } from "../../service/documents/browserStore";
import { patternCatalogue } from "../../service/documents/catalogue";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { FriendsPage } from "./FriendsPage";

const url = inject("standinUrl");
// Every step goes through the stand-in's database: allow for a busy machine.
configure({ asyncUtilTimeout: 10_000 });
const t = translate;
let seed: ShareSeed;
let mark = 0;

async function signInAs(email: string) {
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(email, seed.password);
  mark = (await log(url)).length;
}

beforeEach(async () => {
  seed = await reset(url, { seed: "shares" });
  await signInAs(seed.accounts.alphaOwner.email);
  patternCatalogue.clear();
  catalogueBrowserStore.setState({ rows: null, loading: false, error: null, filters: { ...defaultVehicleFilter }, picked: null, showPutAway: false });
  noticeStore.setState({ notices: [] });
  askStore.setState({ pending: null });
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
});

const sent = async (path: string) => (await log(url)).slice(mark).filter((r) => r.path === path);
const notices = () => noticeStore.getState().notices.map((n) => n.text);
const shareRow = (id: string) => document.querySelector<HTMLElement>(`[data-share="${id}"]`)!;
const button = (within_: HTMLElement, label: string) => within(within_).getByText(t(label), { selector: "button" }) as HTMLButtonElement;

async function showPage(onOpenVehicle: (id: string) => void = () => {}) {
  render(<FriendsPage active onOpenVehicle={onOpenVehicle} />);
  await waitFor(() => expect(shareRow(seed.shares.toAlpha)).not.toBeNull());
}

describe("what the page shows", () => {
  it("lists friend requests, friends and the files both ways, with states, news and notes as plain text", async () => {
    await showPage();
    const requests = screen.getByText(t("Friend requests")).parentElement!;
    expect(within(requests).getByText("Gamma Tint")).toBeTruthy();
    const friends = screen.getByText(t("Friends"), { selector: "h3" }).parentElement!;
    expect(within(friends).getByText("Beta Wraps")).toBeTruthy();
    expect(button(friends, "End")).toBeTruthy();

    const incoming = shareRow(seed.shares.toAlpha);
    expect(within(incoming).getByText(t("From {name}:", { name: "Beta Wraps" }))).toBeTruthy();
    expect(within(incoming).getByText("Audi A4 hood")).toBeTruthy();
    expect(within(incoming).getByText(t("waiting to be taken"))).toBeTruthy();
    expect(within(incoming).getByText(t("{n} new", { n: 2 }))).toBeTruthy();
    expect(within(incoming).getByText("For the A4 on Friday — the edges are trimmed 2 mm")).toBeTruthy();
    expect(button(incoming, "Take the file")).toBeTruthy();
    expect(button(incoming, "Decline")).toBeTruthy();
    expect(within(incoming).getByText(t("Messages ({n})", { n: 1 }))).toBeTruthy();

    const outgoing = shareRow(seed.shares.toBeta);
    expect(within(outgoing).getByText(t("To {name}:", { name: "Beta Wraps" }))).toBeTruthy();
    expect(button(outgoing, "Withdraw")).toBeTruthy();
    expect(within(outgoing).queryByText(t("Take the file"))).toBeNull();
    const declined = shareRow(seed.shares.declined);
    expect(within(declined).getByText(t("declined"))).toBeTruthy();
    expect(within(declined).queryAllByRole("button").map((b) => b.textContent)).toEqual([t("Messages ({n})", { n: 0 })]);

    // Both lists were read together, and the catalogue was loaded for the own files.
    expect(await sent("/rpc/my_friendships")).toHaveLength(1);
    expect(await sent("/rpc/list_shares")).toHaveLength(1);
    await waitFor(() => expect(catalogueBrowserStore.getState().rows).not.toBeNull());
  });

  it("says a shop without friends can send nothing yet, and has no friends", async () => {
    await signInAs(seed.more.deltaOwner.email);
    render(<FriendsPage active onOpenVehicle={() => {}} />);
    await screen.findByText(t("No friends yet."));
    expect(screen.getByText(t("A file goes only to a friend. Ask a shop below first."))).toBeTruthy();
    expect(screen.getByText(t("No files sent or received yet."))).toBeTruthy();
    expect(screen.queryByText(t("Friend requests"))).toBeNull();
  });

  it("reads nothing until it is active, and says it needs the service without one", async () => {
    const { rerender } = render(<FriendsPage active={false} onOpenVehicle={() => {}} />);
    expect(await sent("/rpc/list_shares")).toEqual([]);
    rerender(<FriendsPage active onOpenVehicle={() => {}} />);
    // One read in all: a read made while inactive would have reached the service before this one.
    await waitFor(async () => expect(await sent("/rpc/list_shares")).toHaveLength(1));
    cleanup();

    resetServiceClientForTests({ url: "" });
    render(<FriendsPage active onOpenVehicle={() => {}} />);
    expect(screen.getByText(t("Friends and shared files need the ZEFT service."))).toBeTruthy();
  });

  it("reports a failed read as Friends", async () => {
    await fault(url, { path: "/rpc/list_shares", status: 500, body: { message: "down" } });
    render(<FriendsPage active onOpenVehicle={() => {}} />);
    await waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]!.startsWith(`${t("Friends")} — `)).toBe(true);
  });
});

describe("friendships", () => {
  it.each([
    ["a friend already", () => seed.accounts.betaOwner.email, "You are friends now."],
    ["a shop not asked before", () => seed.more.deltaOwner.email, "The request was sent."],
  ])("asking %s to be friends says so", async (_name, email, said) => {
    await showPage();
    const ask = button(document.body, "Ask to be friends");
    expect(ask.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText(t("The other shop's login email")), { target: { value: `  ${email()} ` } });
    fireEvent.click(ask);
    await waitFor(() => expect(notices()).toEqual([t(said)]));
    expect((await sent("/rpc/request_friendship")).map((r) => r.body)).toEqual([{ p_email: email() }]);
    expect((screen.getByPlaceholderText(t("The other shop's login email")) as HTMLInputElement).value).toBe("");
    await waitFor(async () => expect(await sent("/rpc/list_shares")).toHaveLength(2));
  });

  it("shows an asked shop as waiting, and withdrawing the request ends it", async () => {
    await serviceClient()!.files.requestFriendship(seed.more.deltaOwner.email);
    await showPage();
    const waiting = await screen.findByText(t("{name} — waiting for an answer", { name: "Delta Detail" }));
    fireEvent.click(button(waiting.parentElement!, "Withdraw"));
    await waitFor(() => expect(screen.queryByText(t("{name} — waiting for an answer", { name: "Delta Detail" }))).toBeNull());
    expect(await sent("/rpc/end_friendship")).toHaveLength(1);
  });

  it("accepts a friend request, and asks before ending a friendship", async () => {
    await showPage();
    const requests = screen.getByText(t("Friend requests")).parentElement!;
    fireEvent.click(button(requests, "Accept"));
    await waitFor(() => expect(screen.queryByText(t("Friend requests"))).toBeNull());
    expect((await sent("/rpc/answer_friendship")).map((r) => r.body)).toEqual([{ p_id: seed.friendships.fromGamma, p_accept: true }]);
    const friends = screen.getByText(t("Friends"), { selector: "h3" }).parentElement!;
    expect(within(friends).getByText("Gamma Tint")).toBeTruthy();

    fireEvent.click(button(within(friends).getByText("Beta Wraps").parentElement!, "End"));
    await waitFor(() =>
      expect(askStore.getState().pending).toMatchObject({
        text: t("Stop being friends with {name}? Files already sent stay where they are.", { name: "Beta Wraps" }),
        ok: t("End"),
      }),
    );
    act(() => askStore.getState().answer(false));
    // A call made on No would also be in the one call listed once Yes has ended the friendship.
    expect(await sent("/rpc/end_friendship")).toEqual([]);
    fireEvent.click(button(within(friends).getByText("Beta Wraps").parentElement!, "End"));
    await waitFor(() => expect(askStore.getState().pending).not.toBeNull());
    act(() => askStore.getState().answer(true));
    await waitFor(() => expect(within(friends).queryByText("Beta Wraps")).toBeNull());
    expect((await sent("/rpc/end_friendship")).map((r) => r.body)).toEqual([{ p_id: seed.friendships.withBeta }]);
  });
});

describe("files", () => {
  it("takes a share into the shop's files and opens it, then offers to take it again", async () => {
    const opened: string[] = [];
    await showPage((id) => opened.push(id));
    fireEvent.click(button(shareRow(seed.shares.toAlpha), "Take the file"));
    await waitFor(() => expect(notices()).toEqual([t("“{title}” is now one of your files.", { title: "Audi A4 hood" })]));
    expect(opened).toHaveLength(1);
    const received = await serviceClient()!.files.getPattern(opened[0]!);
    expect(received).toMatchObject({ owner_shop_id: seed.shops.alpha, make: "Audi", model: "A4" });
    expect(catalogueBrowserStore.getState().rows?.some((r) => r.id === opened[0] && r.ownFile)).toBe(true);
    expect(patternCatalogue.get(opened[0]!)?.ownFile).toBe(true);

    await waitFor(() => expect(within(shareRow(seed.shares.toAlpha)).getByText(t("taken"))).toBeTruthy());
    const row = shareRow(seed.shares.toAlpha);
    expect(within(row).queryByText(t("Decline"))).toBeNull();
    fireEvent.click(button(row, "Take again"));
    await waitFor(() => expect(opened).toHaveLength(2));
    expect(opened[1]).not.toBe(opened[0]);
    expect(notices()).toHaveLength(2);
  });

  it("reports a refused Decline by its name and leaves the lists as they were", async () => {
    await showPage();
    await fault(url, { path: "/rpc/decline_pattern_share", status: 500, body: { message: "ZEFT_INTERNAL: busy" } });
    mark = (await log(url)).length;
    fireEvent.click(button(shareRow(seed.shares.toAlpha), "Decline"));
    await waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]!.startsWith(`${t("Decline")} — `)).toBe(true);
    expect(await sent("/rpc/list_shares")).toEqual([]);
    expect(within(shareRow(seed.shares.toAlpha)).getByText(t("waiting to be taken"))).toBeTruthy();
    expect(button(shareRow(seed.shares.toAlpha), "Decline").disabled).toBe(false);
  });

  it("keeps every button off while an action runs", async () => {
    await showPage();
    await fault(url, { path: "/rpc/withdraw_pattern_share", delayMs: 600 });
    fireEvent.click(button(shareRow(seed.shares.toBeta), "Withdraw"));
    await waitFor(() => expect(button(shareRow(seed.shares.toAlpha), "Take the file").disabled).toBe(true));
    expect([...document.querySelectorAll<HTMLButtonElement>(".friends button")].every((b) => b.disabled)).toBe(true);
    await waitFor(() => expect(within(shareRow(seed.shares.toBeta)).getByText(t("withdrawn"))).toBeTruthy());
    expect(button(shareRow(seed.shares.toAlpha), "Take the file").disabled).toBe(false);
  });

  it("opens the thread, marking an unread share seen, and shows a message's markup as the characters typed", async () => {
    await showPage();
    const row = shareRow(seed.shares.toAlpha);
    fireEvent.click(within(row).getByText(t("Messages ({n})", { n: 1 })));
    await waitFor(async () => expect((await sent("/rpc/mark_share_seen")).map((r) => r.body)).toEqual([{ p_id: seed.shares.toAlpha }]));
    await waitFor(() => expect(within(shareRow(seed.shares.toAlpha)).queryByText(t("{n} new", { n: 2 }))).toBeNull());
    expect(within(row).getByText("Tell me whether the mirrors fit.")).toBeTruthy();
    expect(within(row).getByText(t("Hide messages"))).toBeTruthy();

    const message = within(row).getByLabelText(t("Message"));
    fireEvent.change(message, { target: { value: "  <b>x</b> " } });
    fireEvent.click(button(row, "Send"));
    await waitFor(() => expect(within(row).getByText("<b>x</b>")).toBeTruthy());
    expect(row.querySelector(".share__thread b")).toBeNull();
    expect((await sent("/rpc/post_share_message")).map((r) => r.body)).toEqual([{ p_id: seed.shares.toAlpha, p_body: "<b>x</b>" }]);
    expect((message as HTMLInputElement).value).toBe("");

    fireEvent.click(within(row).getByText(t("Hide messages")));
    expect(within(row).queryByText("<b>x</b>")).toBeNull();
    // A share this shop has read is not marked again.
    fireEvent.click(within(row).getByText(t("Messages ({n})", { n: 2 })));
    await new Promise((done) => setTimeout(done, 200));
    expect(await sent("/rpc/mark_share_seen")).toHaveLength(1);
  });

  it("sends one of the shop's own files to a friend with a trimmed note, then clears the note", async () => {
    await showPage();
    await waitFor(() => expect(catalogueBrowserStore.getState().rows).not.toBeNull());
    const send = button(screen.getByText(t("Send a file")).parentElement!, "Send");
    expect(send.disabled).toBe(true);
    const files = screen.getByLabelText<HTMLSelectElement>(t("Which of your files…"));
    expect([...files.options].map((o) => o.textContent).sort()).toEqual(["Camry hood, our cut", "Transit van kit", t("Which of your files…")].sort());
    fireEvent.change(screen.getByLabelText(t("To which shop…")), { target: { value: seed.shops.beta } });
    fireEvent.change(files, { target: { value: seed.own.fork } });
    const note = screen.getByPlaceholderText<HTMLTextAreaElement>(t("A note (optional)"));
    expect(note.maxLength).toBe(1000);
    fireEvent.change(note, { target: { value: "  for the Camry on Monday  " } });
    fireEvent.click(send);
    await waitFor(() => expect(notices()).toEqual([t("The file was sent.")]));
    expect((await sent("/rpc/share_pattern_with_shop")).map((r) => r.body)).toEqual([
      { p_pattern_id: seed.own.fork, p_shop_id: seed.shops.beta, p_note: "for the Camry on Monday" },
    ]);
    expect(note.value).toBe("");
    await waitFor(() => expect(document.querySelectorAll("[data-share]")).toHaveLength(4));
  });
});
