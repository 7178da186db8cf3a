import { act, cleanup, configure, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ZeftError, lowerFirst } from "../../foundation/errors";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import type { ApplicationFormValues, ApplicationRecord } from "./fields";
import { toApplicationRecord } from "./rules";
import { ShopApplicationForm, applicationSentText } from "./ShopApplicationForm";
import { byTestId, completeApplication, fillForm, input, queryTestId } from "./testing/formDriver";

// Rendering is slow on a busy machine; the checks wait for what they expect, they never race.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const required = (label: string) => translate("{field} is required.", { field: translate(label) });
const notices = () => noticeStore.getState().notices.map((n) => n.text);

const previous: ApplicationRecord = toApplicationRecord({
  id: "p1",
  status: "rejected",
  business_name: "Old Name",
  first_name: "Olga",
  last_name: "Orlova",
  job_title: "Director",
  address_line1: "pr. Mira 5",
  city: "Tver",
  postal_code: "170000",
  country: "",
  ship_line1: "Sklad 2",
  ship_city: "Tver",
  website: "old.example",
  website_none: true,
  social_url: "vk.com/old",
  map_none: true,
  affiliated: false,
  heard_about: "A video",
  phone: "+7 900 000 00 00",
  email: "old@shop.test",
  tax_id_last4: "1234",
  units: "imperial",
  language: "ru",
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function renderForm(props: Partial<Parameters<typeof ShopApplicationForm>[0]> = {}) {
  const handlers = { onCancel: vi.fn(), onSubmitted: vi.fn(), onConflict: vi.fn() };
  const submit = vi.fn(async (values: ApplicationFormValues) => toApplicationRecord({ id: "n1", business_name: values.businessName }));
  render(<ShopApplicationForm {...handlers} submit={submit} {...props} />);
  return { ...handlers, submit };
}

const send = () => fireEvent.click(byTestId("apply-submit"));

beforeEach(() => {
  noticeStore.getState().clear();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("opening", () => {
  it("a fresh form: business name focused, Russia chosen, no VAT number, an optional tax ID, the account's e-mail", () => {
    renderForm({ accountEmail: "me@shop.test" });
    expect(document.activeElement).toBe(input("businessName"));
    expect(input("country").value).toBe("RU");
    expect(input("email").value).toBe("me@shop.test");
    expect(queryTestId("apply-field-vatNumber")).toBeNull();
    expect(byTestId("apply-field-taxId").querySelector(".appform__opt")?.textContent).toBe(translate("optional"));
    expect(byTestId("apply-field-businessName").querySelector(".appform__req")?.getAttribute("title")).toBe(translate("Required"));
    expect(queryTestId("apply-retax")).toBeNull();
    expect(queryTestId("apply-field-shipCity")).toBeNull();
    expect(queryTestId("apply-field-affiliationNote")).toBeNull();
  });

  it("from a previous application: its answers, its e-mail, no tax ID, open shipping, and the tax ID marked required without a country", async () => {
    const { submit } = renderForm({ previous, accountEmail: "me@shop.test" });
    expect(input("businessName").value).toBe("Old Name");
    expect(input("email").value).toBe("old@shop.test");
    expect(input("taxId").value).toBe("");
    expect(input("shipLine1").value).toBe("Sklad 2");
    expect(input("website").disabled).toBe(true);
    expect((byTestId("apply-none-website") as HTMLInputElement).checked).toBe(true);
    expect(byTestId("apply-field-taxId").querySelector(".appform__req")).not.toBeNull();
    expect(byTestId("apply-field-vatNumber")).toBeTruthy();
    expect(byTestId("apply-retax").textContent).toBe(
      `${translate("Your earlier answers are filled in. The Tax ID is not: ZEFT keeps only its last four characters")} (…1234)${translate(", so that one has to be typed again.")}`,
    );
    send();
    expect(byTestId("apply-err-website").textContent).toBe(translate("Untick the box, or clear the link — it cannot be both."));
    expect(byTestId("apply-err-taxId").textContent).toBe(required("Tax ID"));
    expect(byTestId("apply-err-termsAccepted")).toBeTruthy();
    fillForm({ websiteNone: "", country: "RU", shipPostalCode: "170001", shipCountry: "RU", termsAccepted: "yes", b2bConfirmed: "yes" });
    send();
    await waitFor(() => expect(submit).toHaveBeenCalledTimes(1));
    expect(submit.mock.calls[0]![0]).toMatchObject({ units: "metric", taxId: "", termsAccepted: "yes", website: "old.example", websiteNone: "", language: "ru" });
  });

  it("from a previous application without a shipping street: shipping closed, e-mail from the account when it has none", () => {
    renderForm({ previous: { ...previous, shipLine1: "", email: "", taxIdLast4: null }, accountEmail: "me@shop.test" });
    expect(queryTestId("apply-field-shipLine1")).toBeNull();
    expect(input("email").value).toBe("me@shop.test");
    expect(byTestId("apply-retax").textContent).not.toContain("(");
  });
});

describe("messages", () => {
  it("none before the first Send; after it, the first field with a message is focused and every change checks again", () => {
    renderForm();
    fillForm({ businessName: "A" });
    expect(queryTestId("apply-err-businessName")).toBeNull();
    send();
    expect(byTestId("apply-err-businessName").textContent).toBe(translate("That looks too short to be a business name."));
    expect(byTestId("apply-err-phone").textContent).toBe(required("Phone number"));
    expect(document.activeElement).toBe(input("businessName"));
    fillForm({ businessName: "Alpha Film" });
    expect(queryTestId("apply-err-businessName")).toBeNull();
    expect(byTestId("apply-field-businessName").textContent).toContain(translate("The legal or trading name ZEFT should put on the account."));
    fillForm({ affiliated: "yes" });
    expect(byTestId("apply-err-affiliationNote").textContent).toBe(required("Describe the connection"));
  });

  it("opens the shipping section to show a message in it", () => {
    renderForm({ previous: { ...previous, shipLine1: "", shipCity: "Tver", country: "RU" } });
    expect(queryTestId("apply-field-shipLine1")).toBeNull();
    fillForm({ ...completeApplication, businessName: "Old Name" });
    send();
    expect(byTestId("apply-err-shipLine1").textContent).toBe(required("Street address"));
    expect(byTestId("apply-err-shipCountry").textContent).toBe(translate("Use the two-letter country code."));
  });

  it("shows the link examples of the country's region under the profile and map fields", () => {
    renderForm();
    expect(byTestId("apply-field-socialUrl").querySelector(".appform__hint")?.textContent).toBe(
      `${translate("One profile, on one network.")} ${translate("For example")}: ВКонтакте, Telegram, Instagram.`,
    );
  });
});

describe("boxes", () => {
  it("the shipping box opens the section, and unticking it empties all seven values", () => {
    renderForm();
    fireEvent.click(byTestId("apply-ship-open"));
    fillForm({ shipAttention: "Ivan", shipLine1: "Sklad 2", shipLine2: "Gate 3", shipCity: "Tver", shipRegion: "Tverskaya", shipPostalCode: "170000", shipCountry: "RU" });
    fireEvent.click(byTestId("apply-ship-open"));
    expect(queryTestId("apply-field-shipCity")).toBeNull();
    fireEvent.click(byTestId("apply-ship-open"));
    for (const key of ["shipAttention", "shipLine1", "shipLine2", "shipCity", "shipRegion", "shipPostalCode", "shipCountry"]) {
      expect(input(key).value, key).toBe("");
    }
  });

  it("a none box empties and locks its link; unticking frees it", () => {
    renderForm();
    fillForm({ socialUrl: "vk.com/x" });
    fireEvent.click(byTestId("apply-none-socialUrl"));
    expect(input("socialUrl").value).toBe("");
    expect(input("socialUrl").disabled).toBe(true);
    fireEvent.click(byTestId("apply-none-socialUrl"));
    expect(input("socialUrl").disabled).toBe(false);
  });
});

describe("sending", () => {
  it("shows Sending…, disables the form, then notifies and hands the record on", async () => {
    const answer = deferred<ApplicationRecord>();
    const { onSubmitted } = renderForm({ submit: () => answer.promise });
    fillForm(completeApplication);
    send();
    expect(byTestId("apply-submit").textContent).toBe(translate("Sending…"));
    expect((byTestId("apply-submit") as HTMLButtonElement).disabled).toBe(true);
    expect((byTestId("apply-cancel") as HTMLButtonElement).disabled).toBe(true);
    expect(input("businessName").closest("fieldset")?.disabled).toBe(true);
    const record = toApplicationRecord({ id: "n1", status: "pending" });
    await act(async () => answer.resolve(record));
    expect(onSubmitted).toHaveBeenCalledWith(record);
    expect(notices()).toEqual([translate(applicationSentText)]);
    expect(byTestId("apply-submit").textContent).toBe(translate("Send application"));
  });

  it.each<[string, unknown, boolean]>([
    ["a conflict code", new ZeftError("ZEFT_APPLICATION_PENDING"), true],
    ["a denial", new ZeftError("ZEFT_UNAUTHENTICATED"), true],
    ["a lost connection", new ZeftError("ZEFT_OFFLINE"), false],
    ["a field the form does not show", new ZeftError("ZEFT_INVALID_APPLICATION", "vatNumber is not valid", undefined, "vatNumber"), false],
  ])("reports %s as a notice, keeps the values, and hands back to the home page only for a conflict or denial", async (_what, failure, conflict) => {
    const { onConflict, onSubmitted } = renderForm({ submit: () => Promise.reject(failure) });
    fillForm(completeApplication);
    send();
    await waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]).toContain(translate("Sending your shop application"));
    expect(onConflict).toHaveBeenCalledTimes(conflict ? 1 : 0);
    expect(onSubmitted).not.toHaveBeenCalled();
    expect(input("businessName").value).toBe("Alpha Film");
    expect((byTestId("apply-submit") as HTMLButtonElement).disabled).toBe(false);
  });

  it("a refusal of a field the form does not show names it by its label in the window's language", async () => {
    renderForm({ submit: () => Promise.reject(new ZeftError("ZEFT_INVALID_APPLICATION", "vatNumber is too short to be a VAT number", undefined, "vatNumber")) });
    fillForm(completeApplication);
    send();
    await waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]).toBe(
      `${translate("Sending your shop application")} — ${lowerFirst(translate("{field} is too short to be a VAT number.", { field: translate("VAT number") }))}`,
    );
    expect(notices()[0]).not.toContain("vatNumber");
  });

  it("a refusal that names a shown field stands under it and takes the focus", async () => {
    renderForm({ submit: () => Promise.reject("ZEFT_INVALID_APPLICATION: phone is already registered") });
    fillForm(completeApplication);
    send();
    await waitFor(() => expect(queryTestId("apply-err-phone")).not.toBeNull());
    expect(byTestId("apply-err-phone").textContent).toBe(`${translate("Phone number")} is already registered.`);
    expect(document.activeElement).toBe(input("phone"));
    expect(notices()).toEqual([]);
  });

  it("cancel calls back with its own label", () => {
    const { onCancel } = renderForm({ cancelLabel: "Back" });
    expect(byTestId("apply-cancel").textContent).toBe(translate("Back"));
    fireEvent.click(byTestId("apply-cancel"));
    expect(onCancel).toHaveBeenCalled();
  });
});
