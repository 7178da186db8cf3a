// Joining a shop by invitation from its card, against the service stand-in.
import { cleanup, configure, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { reset, type AccountSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests } from "../client";
import { sessionStore } from "../session";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";
import { loadPendingInvite } from "./calls";
import { JoinShopCard } from "./cards";
import { byTestId } from "./testing/formDriver";

// Rendering is slow on a busy machine; the checks wait for what they expect, they never race.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
let seed: AccountSeed;

beforeEach(async () => {
  seed = await reset(url, { seed: "account" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  sessionStore.setState(sessionStore.getInitialState(), true);
  noticeStore.getState().clear();
  await sessionStore.getState().signIn(seed.more.invited.email, seed.password);
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
});

const join = (code: string) => {
  fireEvent.change(byTestId("invite-join-code"), { target: { value: code } });
  fireEvent.click(byTestId("invite-join"));
};

describe("JoinShopCard", () => {
  it("shows a refused code under the field and keeps it", async () => {
    render(<JoinShopCard invite={{ shopName: "Beta Wraps" }} />);
    join("NONE-NONE-NONE");
    await waitFor(() => expect(byTestId("invite-join-error").textContent).not.toBe(""));
    expect(byTestId("invite-join-error").textContent).toBe(translate("That invite code is not valid for this account."));
    expect((byTestId("invite-join-code") as HTMLInputElement).value).toBe("NONE-NONE-NONE");
    expect(sessionStore.getState().user?.shopId).toBeNull();
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("joins with the code from the letter and says so", async () => {
    const invite = (await loadPendingInvite({ signedIn: true, hasShop: false }))!;
    const shop = String(invite.shopName);
    render(<JoinShopCard invite={invite} />);
    join(` ${seed.inviteCode.toLowerCase()} `);
    await waitFor(() => expect(noticeStore.getState().notices.map((n) => n.text)).toEqual([translate("You have joined {shop}.", { shop })]));
    expect(byTestId("invite-join-error").textContent).toBe("");
    expect(sessionStore.getState().user).toMatchObject({ shopId: seed.shops.alpha, shopName: shop });
  });
});
