import { cleanup, configure, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../client";
import { sessionStore } from "../session";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";
import { applicationWhen } from "./applicationWhen";
import { ApplicationPendingCard, pendingLeadText, ApplicationRejectedCard, JoinShopCard, ShopSetupCard, SubmittedApplicationView } from "./cards";
import { toApplicationRecord } from "./rules";
import { readShopCardOpen, shopCardStore } from "./shopCardStore";
import { byTestId, queryTestId } from "./testing/formDriver";

// Rendering is slow on a busy machine; the checks wait for what they expect, they never race.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
  vi.restoreAllMocks();
});

describe("applicationWhen", () => {
  const now = new Date(2026, 2, 14, 18, 0);
  it.each([
    ["", "— the service did not say when"],
    [null, "— the service did not say when"],
    ["not a date", "— the service did not say when"],
    [new Date(2026, 2, 14, 9, 5).toISOString(), "today at 09:05"],
    [new Date(2026, 2, 13, 23, 59).toISOString(), "on 13 March 2026"],
    [new Date(2025, 11, 1, 12, 0).toISOString(), "on 1 December 2025"],
  ])("%s → %s", (text, expected) => {
    expect(applicationWhen(text, now)).toBe(expected);
  });
});

describe("SubmittedApplicationView", () => {
  const record = toApplicationRecord({
    status: "pending",
    business_name: "Gamma Tint",
    country: "RU",
    tax_id_last4: "1234",
    website: "gamma.example",
    social_none: true,
    affiliated: false,
    affiliation_note: "left over",
  });

  it("shows the tax ID's last four, none marks, choice labels, dashes for the ticks and missing values", () => {
    render(<SubmittedApplicationView application={record} />);
    const sent = (key: string) => byTestId(`apply-sent-${key}`).textContent;
    expect(sent("taxId")).toBe("…1234");
    expect(byTestId("apply-sent-taxId").previousElementSibling?.textContent).toBe(`${translate("Tax ID")} ${translate("(last 4)")}`);
    expect(sent("socialUrl")).toBe(translate("none"));
    expect(sent("website")).toBe("gamma.example");
    expect(sent("country")).toBe("Россия");
    expect(sent("affiliated")).toBe(translate("No"));
    expect(sent("termsAccepted")).toBe("—");
    expect(sent("b2bConfirmed")).toBe("—");
    expect(sent("phone")).toBe("—");
    expect(queryTestId("apply-sent-vatNumber")).toBeNull();
    expect(queryTestId("apply-sent-affiliationNote")).toBeNull();
  });

  it("shows the VAT number row for a country of the residual region", () => {
    render(<SubmittedApplicationView application={{ ...record, country: "DE", vatNumberLast4: null }} />);
    expect(byTestId("apply-sent-vatNumber").textContent).toBe("—");
    expect(byTestId("apply-sent-country").textContent).toBe("DE");
  });
});

describe("cards", () => {
  it("the pending card says when it was sent and rechecks; the rejected card quotes the reason", () => {
    const onRecheck = vi.fn();
    const record = toApplicationRecord({ status: "pending", submitted_at: "" });
    const { rerender } = render(<ApplicationPendingCard application={record} onRecheck={onRecheck} busy={false} />);
    expect(byTestId("apply-pending").querySelector(".card__lead")?.textContent).toBe(translate(pendingLeadText, { when: "— the service did not say when" }));
    fireEvent.click(byTestId("apply-recheck"));
    expect(onRecheck).toHaveBeenCalled();
    rerender(<ApplicationPendingCard application={record} onRecheck={onRecheck} busy />);
    expect(byTestId("apply-recheck").textContent).toBe(translate("Checking…"));
    cleanup();
    render(<ApplicationRejectedCard application={{ ...record, status: "rejected", rejectionReason: "No map listing" }} onReapply={() => {}} />);
    expect(byTestId("apply-reason").textContent).toBe("No map listing");
    expect(queryTestId("apply-noreason")).toBeNull();
  });

  describe("the setup card's apply button", () => {
    const setupTitle = () => byTestId("setup-create").getAttribute("title");

    it("supported: the primary button calls onApply", () => {
      resetServiceClientForTests({ url: "http://127.0.0.1:9", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
      const onApply = vi.fn();
      render(<ShopSetupCard email="me@shop.test" supported onApply={onApply} />);
      expect(setupTitle()).toBe(translate("Send a shop application to ZEFT for approval"));
      fireEvent.click(byTestId("setup-create"));
      expect(onApply).toHaveBeenCalled();
      expect(queryTestId("setup-unsupported")).toBeNull();
      expect(byTestId("dash-setup").textContent).toContain("me@shop.test");
      expect((byTestId("setup-invite") as HTMLButtonElement).disabled).toBe(true);
    });

    it("no service: disabled, with the reason", () => {
      resetServiceClientForTests({ url: "" });
      render(<ShopSetupCard supported={false} withdrawn onApply={() => {}} />);
      expect((byTestId("setup-create") as HTMLButtonElement).disabled).toBe(true);
      expect(setupTitle()).toBe(translate("Apply for a shop account — no ZEFT service is configured in this build"));
      expect(byTestId("setup-unsupported").textContent).toBe(
        `${translate("This build has no ZEFT service configured, so there is nowhere to send an application. A shop is attached by whoever administers the service.")} ${translate("Accepting an invite has no screen either way.")}`,
      );
      expect(byTestId("dash-setup").textContent).toContain("not built yet");
      expect(byTestId("dash-setup").textContent).toContain(translate("This account"));
      expect(byTestId("apply-withdrawn")).toBeTruthy();
    });

    it("a service without applications: not built", () => {
      resetServiceClientForTests({ url: "http://127.0.0.1:9", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
      const client = serviceClient()!;
      client.auth = { ...client.auth, myShopApplication: undefined } as unknown as typeof client.auth;
      render(<ShopSetupCard supported={false} onApply={() => {}} />);
      expect(setupTitle()).toBe(translate("Apply for a shop account — not built yet"));
      expect(byTestId("setup-unsupported").textContent).toContain(translate("Accepting an invite has no screen either way."));
      expect(byTestId("setup-unsupported").textContent).not.toContain(translate("This build has no ZEFT service configured, so there is nowhere to send an application. A shop is attached by whoever administers the service."));
    });
  });

  it("JoinShopCard refuses blanks without calling the service", () => {
    const joinByInvite = vi.fn(async () => {});
    sessionStore.setState({ joinByInvite });
    render(<JoinShopCard invite={{ shopName: "Beta Wraps" }} />);
    expect(byTestId("invite-waiting").querySelector("h2")?.textContent).toBe(translate("You have been invited to {shop}", { shop: "Beta Wraps" }));
    fireEvent.change(byTestId("invite-join-code"), { target: { value: "   " } });
    fireEvent.click(byTestId("invite-join"));
    expect(byTestId("invite-join-error").textContent).toBe(translate("Enter the invitation code ZEFT sent you."));
    expect(joinByInvite).not.toHaveBeenCalled();
    sessionStore.setState(sessionStore.getInitialState(), true);
  });
});

describe("shopCardStore", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, false],
    ['{"open":true}', true],
    ['{"open":"yes"}', false],
    ['{"open":1}', false],
    ["not json", false],
  ])("reads %s as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("zeft.shop.v1", stored);
    expect(readShopCardOpen()).toBe(expected);
  });

  it("toggles and stores", () => {
    shopCardStore.getState().set(false);
    shopCardStore.getState().toggle();
    expect(shopCardStore.getState().open).toBe(true);
    expect(localStorage.getItem("zeft.shop.v1")).toBe('{"open":true}');
    shopCardStore.getState().set(false);
    expect(localStorage.getItem("zeft.shop.v1")).toBe('{"open":false}');
  });
});
