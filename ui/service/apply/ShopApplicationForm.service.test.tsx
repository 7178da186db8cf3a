// The application form against the service stand-in, on both roads: a
// signed-in account without a shop, and a business without an account.
import { cleanup, configure, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type AccountSeed } from "../../../standin/testing/index";
import { ZeftError, describeFailure } from "../../foundation/errors";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../client";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";
import { applicationsAvailable, applicationSupportState, checkApplication, loadOwnApplication, loadPendingInvite, submitApplication } from "./calls";
import type { ApplicationFormValues, ApplicationRecord } from "./fields";
import { toApplicationRecord } from "./rules";
import { ShopApplicationForm, applicationSentText } from "./ShopApplicationForm";
import { byTestId, completeApplication, fillForm, input } from "./testing/formDriver";

// Rendering is slow on a busy machine; the checks wait for what they expect, they never race.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
let seed: AccountSeed;

beforeEach(async () => {
  seed = await reset(url, { seed: "account" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  noticeStore.getState().clear();
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
  vi.restoreAllMocks();
});

const signIn = (email: string) => serviceClient()!.auth.signIn(email, seed.password);
const notices = () => noticeStore.getState().notices.map((n) => n.text);

type Road = "account" | "anonymous";

function open(road: Road) {
  const handlers = { onCancel: vi.fn(), onSubmitted: vi.fn<(record: ApplicationRecord) => void>(), onConflict: vi.fn() };
  const submit = road === "anonymous" ? (values: ApplicationFormValues) => submitApplication(values) : undefined;
  render(<ShopApplicationForm {...handlers} {...(submit ? { submit } : {})} />);
  return handlers;
}

const roads: Array<[Road, string, string]> = [
  ["account", "/rpc/submit_shop_application", "loner@nowhere.test"],
  ["anonymous", "/functions/v1/apply", "walkin3@apply.test"],
];

describe.each(roads)("the form on the %s road", (road, path, email) => {
  beforeEach(async () => {
    if (road === "account") await signIn(seed.accounts.noShop.email);
  });

  it("files the application, says so and hands on the answered record", async () => {
    const { onSubmitted, onConflict } = open(road);
    fillForm({ ...completeApplication, email });
    fireEvent.click(byTestId("apply-submit"));
    await waitFor(() => expect(onSubmitted).toHaveBeenCalledTimes(1));
    const record = onSubmitted.mock.calls[0]![0];
    expect(record).toMatchObject({ status: "pending", businessName: "Alpha Film", submittedAt: expect.any(String) });
    if (road === "account") expect(record).toMatchObject({ id: expect.stringMatching(/./), email, phone: "+7 (495) 123-45-67", country: "RU" });
    else expect(record.referenceCode).toMatch(/^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/);
    expect(notices()).toEqual([translate(applicationSentText)]);
    expect(onConflict).not.toHaveBeenCalled();
    const sent = (await log(url)).filter((e) => e.path === path);
    expect(sent).toHaveLength(1);
  });

  it("files without the VAT number of a country the form no longer shows it for", async () => {
    const handlers = { onCancel: vi.fn(), onSubmitted: vi.fn(), onConflict: vi.fn() };
    const submit = road === "anonymous" ? { submit: (values: ApplicationFormValues) => submitApplication(values) } : {};
    render(<ShopApplicationForm {...handlers} {...submit} previous={toApplicationRecord({ country: "" })} />);
    fillForm({ vatNumber: "AB1" });
    fillForm({ ...completeApplication, email });
    expect(document.getElementById("app-vatNumber")).toBeNull();
    fireEvent.click(byTestId("apply-submit"));
    await waitFor(() => expect(handlers.onSubmitted).toHaveBeenCalledTimes(1));
    expect(notices()).toEqual([translate(applicationSentText)]);
    const [filed] = (await log(url)).filter((e) => e.path === path);
    const body = filed!.body as Record<string, unknown> & { application?: Record<string, unknown> };
    if (road === "account") expect(body.p_vat_number).toBeNull();
    else expect(body.application).not.toHaveProperty("vatNumber");
  });

  it("shows a refusal that names the business name under that field and focuses it", async () => {
    const refusal =
      road === "account"
        ? { status: 400, body: { code: "P0001", message: "ZEFT_INVALID_APPLICATION: businessName is already on file" } }
        : { status: 409, body: { code: "ZEFT_INVALID_APPLICATION", message: "businessName is already on file" } };
    await fault(url, { path, times: 1, ...refusal });
    const { onSubmitted, onConflict } = open(road);
    fillForm({ ...completeApplication, email });
    fireEvent.click(byTestId("apply-submit"));
    await waitFor(() => expect(document.querySelector('[data-testid="apply-err-businessName"]')).not.toBeNull());
    expect(byTestId("apply-err-businessName").textContent).toBe(`${translate("Business name")} is already on file.`);
    expect(document.activeElement).toBe(input("businessName"));
    expect(notices()).toEqual([]);
    expect(onSubmitted).not.toHaveBeenCalled();
    expect(onConflict).not.toHaveBeenCalled();
  });
});

describe("conflicts", () => {
  it("hands an account with an application under review back to the home page", async () => {
    await signIn(seed.more.pending.email);
    const { onConflict, onSubmitted } = open("account");
    fillForm({ ...completeApplication, email: seed.more.pending.email });
    fireEvent.click(byTestId("apply-submit"));
    await waitFor(() => expect(onConflict).toHaveBeenCalledTimes(1));
    expect(notices()).toEqual([describeFailure(new ZeftError("ZEFT_APPLICATION_PENDING"), "Sending your shop application").text]);
    expect(onSubmitted).not.toHaveBeenCalled();
    expect(input("businessName").value).toBe("Alpha Film");
  });
});

describe("the wrappers", () => {
  it("read the own application and the pending invitation only for a signed-in account without a shop", async () => {
    expect(applicationSupportState()).toBeNull();
    expect(applicationsAvailable()).toBe(true);
    await signIn(seed.more.rejected.email);
    const own = await loadOwnApplication({ signedIn: true, hasShop: false });
    expect(own).toMatchObject({ supported: true, error: null, application: { status: "rejected" } });
    expect(await loadOwnApplication({ signedIn: true, hasShop: true })).toEqual({ supported: true, application: null, error: null });
    await signIn(seed.more.invited.email);
    expect(await loadPendingInvite({ signedIn: true, hasShop: false })).toMatchObject({ shopName: expect.any(String) });
    expect(await loadPendingInvite({ signedIn: false, hasShop: false })).toBeNull();
  });

  it("turns a failed read into its text, and a failed invitation read into nothing", async () => {
    await signIn(seed.more.invited.email);
    await fault(url, { path: "/rpc/my_shop_application", times: 1, status: 500, body: { code: "XX000", message: "down" } });
    await fault(url, { path: "/rpc/my_pending_invite", times: 1, status: 500, body: { code: "XX000", message: "down" } });
    const own = await loadOwnApplication({ signedIn: true, hasShop: false });
    expect(own.error).toContain(translate("Your shop application"));
    expect(await loadPendingInvite({ signedIn: true, hasShop: false })).toBeNull();
  });

  it("look an anonymous application up by its reference code", async () => {
    expect(await checkApplication(seed.referenceCode)).toMatchObject({ status: "pending", businessName: "Walk-in Wraps" });
  });

  it("refuse without a service", async () => {
    resetServiceClientForTests({ url: "" });
    expect(applicationSupportState()).toBe("no-service");
    expect(await loadOwnApplication({ signedIn: true, hasShop: false })).toEqual({ supported: false, application: null, error: null });
    await expect(submitApplication(completeApplication)).rejects.toMatchObject({ code: "ZEFT_UNCONFIGURED", message: "applications are not available in this build" });
    await expect(checkApplication("ABCD")).rejects.toMatchObject({ code: "ZEFT_UNCONFIGURED" });
    const { fileShopApplication } = await import("./calls");
    await expect(fileShopApplication(completeApplication)).rejects.toMatchObject({ code: "ZEFT_UNCONFIGURED", message: "shop applications are not available in this build" });
  });
});
