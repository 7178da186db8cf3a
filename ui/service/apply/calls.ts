// Filing and reading shop applications: thin wrappers over the account calls
// (a signed-in account) and the "apply" service function (no account yet).
import { describeFailure, toZeftError } from "../../foundation/errors";
import { serviceClient } from "../client";
import type { ApplicationFormValues, ApplicationRecord } from "./fields";
import { toApplicationPayload, toApplicationRecord } from "./rules";

export type ApplicationSupport = null | "not-built" | "no-service";

export const noShopApplicationsText = "ZEFT_UNCONFIGURED: shop applications are not available in this build";
export const noApplicationsText = "ZEFT_UNCONFIGURED: applications are not available in this build";

const offers = (holder: unknown, ...names: string[]): boolean =>
  typeof holder === "object" && holder !== null && names.every((n) => typeof (holder as Record<string, unknown>)[n] === "function");

/** Null when a signed-in account can file and read its application; otherwise why not. */
export function applicationSupportState(): ApplicationSupport {
  const client = serviceClient();
  if (!client) return "no-service";
  return offers(client.auth, "submitShopApplication", "myShopApplication") ? null : "not-built";
}

export interface OwnApplication {
  supported: boolean;
  application: ApplicationRecord | null;
  error: string | null;
}

/** The signed-in account's own application, or why it could not be read. */
export async function loadOwnApplication(who: { signedIn: boolean; hasShop: boolean }): Promise<OwnApplication> {
  if (applicationSupportState() !== null) return { supported: false, application: null, error: null };
  if (!who.signedIn || who.hasShop) return { supported: true, application: null, error: null };
  try {
    const row = await serviceClient()!.auth.myShopApplication();
    return { supported: true, application: row ? toApplicationRecord(row) : null, error: null };
  } catch (thrown) {
    return { supported: true, application: null, error: describeFailure(thrown, "Your shop application").text };
  }
}

/** Files the form's values for the signed-in account and answers the filed application. */
export async function fileShopApplication(values: Partial<ApplicationFormValues>): Promise<ApplicationRecord> {
  if (applicationSupportState() !== null) throw toZeftError(noShopApplicationsText);
  const row = await serviceClient()!.auth.submitShopApplication(toApplicationPayload(values));
  return toApplicationRecord(row);
}

/** The account's pending invitation into a shop (the service's row), or null. */
export async function loadPendingInvite(who: { signedIn: boolean; hasShop: boolean }): Promise<Record<string, unknown> | null> {
  if (!who.signedIn || who.hasShop) return null;
  const auth = serviceClient()?.auth;
  if (!offers(auth, "myPendingInvite")) return null;
  try {
    return (await auth!.myPendingInvite()) ?? null;
  } catch {
    return null;
  }
}

/** Whether a business without an account can file and look up applications. */
export function applicationsAvailable(): boolean {
  return offers(serviceClient()?.apply, "submit", "status");
}

/** Files the form's values without an account and answers the filed application. */
export async function submitApplication(values: Partial<ApplicationFormValues>): Promise<ApplicationRecord> {
  if (!applicationsAvailable()) throw toZeftError(noApplicationsText);
  return toApplicationRecord(await serviceClient()!.apply.submit(toApplicationPayload(values)));
}

/** The status record of an application filed without an account. */
export async function checkApplication(referenceCode: string): Promise<Record<string, unknown>> {
  if (!applicationsAvailable()) throw toZeftError(noApplicationsText);
  return serviceClient()!.apply.status(referenceCode);
}
