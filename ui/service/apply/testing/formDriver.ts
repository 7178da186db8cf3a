// Test helpers for the application form: fill it as a person would.
import { fireEvent } from "@testing-library/react";
import { applicationDefaults, type ApplicationFormValues } from "../fields";

/** A complete application for a Russian shop that passes every rule of the form. */
export const completeApplication: ApplicationFormValues = {
  ...applicationDefaults,
  businessName: "Alpha Film",
  phone: "+7 (495) 123-45-67",
  email: "office@alpha.test",
  firstName: "Ivan",
  lastName: "Petrov",
  jobTitle: "Owner",
  addressLine1: "ul. Lenina 1",
  city: "Moscow",
  postalCode: "101000",
  website: "alpha-film.ru",
  socialUrl: "vk.com/alphafilm",
  mapNone: "none",
  affiliated: "no",
  heardAbout: "A colleague",
  termsAccepted: "yes",
  b2bConfirmed: "yes",
};

export function input(key: string): HTMLInputElement {
  const el = document.getElementById(`app-${key}`);
  if (!el) throw new Error(`no input app-${key}`);
  return el as HTMLInputElement;
}

export function byTestId(id: string): HTMLElement {
  const el = document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  if (!el) throw new Error(`no element ${id}`);
  return el;
}

export const queryTestId = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);

/** Types each text, picks each choice and sets each tick and none box of the values that are drawn. */
export function fillForm(values: Partial<ApplicationFormValues>): void {
  for (const [key, value] of Object.entries(values)) {
    if (key === "websiteNone" || key === "socialNone" || key === "mapNone") {
      const link = { websiteNone: "website", socialNone: "socialUrl", mapNone: "mapUrl" }[key];
      const box = byTestId(`apply-none-${link}`) as HTMLInputElement;
      if (box.checked !== (value === "none")) fireEvent.click(box);
      continue;
    }
    if (key === "termsAccepted" || key === "b2bConfirmed") {
      const box = input(key);
      if (box.checked !== (value === "yes")) fireEvent.click(box);
      continue;
    }
    const el = document.getElementById(`app-${key}`) as HTMLInputElement | null;
    if (!el) continue;
    if (el.value !== value) fireEvent.change(el, { target: { value } });
  }
}
