// Wrappers of the general native commands. Each one lets its override hook on
// the global object answer first (inside and outside the desktop shell), then
// checks the shell flag, then calls the command; outside the shell it degrades
// to a quiet default, a browser tab or a ZEFT_UNAVAILABLE error, so the same
// interface runs in a plain browser.
import { inDesktopShell, invokeCommand } from "./bridge";
import { billingCheckoutHosts, remoteDeskDownloadUrl } from "./settings";
import { hasCredentials, parseUrl, serializeUrl } from "./url";

export { inDesktopShell, invokeCommand } from "./bridge";

export interface ShellInfo {
  appVersion: string;
  frameworkVersion: string;
  platform: string;
  arch: string;
  hostname: string | null;
}

export interface Credentials {
  supported: boolean;
  email: string | null;
  password: string | null;
}

interface ShellInfoReply {
  app_version: string;
  framework_version: string;
  platform: string;
  arch: string;
  hostname?: string | null;
}

interface DiagHook {
  log?: () => unknown;
  submit?: (report: unknown) => unknown;
}

interface DriverPackHook {
  install?: (id: string) => unknown;
  seen?: () => unknown;
  missing?: () => unknown;
}

function hook(name: string): unknown {
  const value = (globalThis as Record<string, unknown>)[name];
  return value === undefined || value === null ? undefined : value;
}

function hookMember<T extends object>(name: string, member: keyof T): ((...args: never[]) => unknown) | undefined {
  const holder = hook(name);
  if (holder === undefined || (typeof holder !== "object" && typeof holder !== "function")) return undefined;
  const fn = (holder as Record<string, unknown>)[member as string];
  return typeof fn === "function" ? (fn.bind(holder) as (...args: never[]) => unknown) : undefined;
}

function openTab(url: string): void {
  if (typeof window !== "undefined") window.open(url, "_blank", "noopener,noreferrer");
}

export async function shellInfo(): Promise<ShellInfo | null> {
  const override = hook("__shell");
  if (override) return override as ShellInfo;
  if (!inDesktopShell) return null;
  const reply = await invokeCommand<ShellInfoReply>("shell_info");
  return {
    appVersion: reply.app_version,
    frameworkVersion: reply.framework_version,
    platform: reply.platform,
    arch: reply.arch,
    hostname: reply.hostname ?? null,
  };
}

export async function diagnosticsLog<T = unknown>(): Promise<T | null> {
  const log = hookMember<DiagHook>("__diag", "log");
  if (log) return (await log()) as T;
  if (!inDesktopShell) return null;
  return invokeCommand<T>("diagnostics_log");
}

/** The `__diag` test hook's submit, which takes a diagnostic report in place of the service; null when it offers none. */
export function diagnosticsSubmitHook(): ((report: unknown) => Promise<unknown>) | null {
  const submit = hookMember<DiagHook>("__diag", "submit");
  if (!submit) return null;
  return async (report: unknown) => (submit as (report: unknown) => unknown)(report);
}

export async function credentialsLoad(): Promise<Credentials> {
  if (!inDesktopShell) return { supported: false, email: null, password: null };
  return invokeCommand<Credentials>("credentials_load");
}

export async function credentialsSave(email: string, password: string): Promise<void> {
  if (!inDesktopShell) return;
  await invokeCommand("credentials_save", { email, password });
}

export async function credentialsClear(): Promise<void> {
  if (!inDesktopShell) return;
  await invokeCommand("credentials_clear");
}

/** A payment page's address as it is opened, or why it is not. */
export type BillingUrlCheck = { address: string; host: string } | { refusal: string };

/**
 * The checks the native command makes before it opens a payment page, in the
 * same order, on the same reading of the address and with the same texts.
 */
export function checkBillingUrl(url: string, allowedHosts: readonly string[] = billingCheckoutHosts): BillingUrlCheck {
  const parsed = parseUrl(url);
  if (parsed === null) return { refusal: "ZEFT_BAD_INPUT: that is not a URL" };
  if (parsed.scheme !== "https") return { refusal: "ZEFT_BAD_INPUT: only https pages can be opened" };
  if (hasCredentials(parsed)) return { refusal: "ZEFT_BAD_INPUT: a payment page carries no credentials" };
  if (parsed.port !== null) return { refusal: "ZEFT_BAD_INPUT: a payment page is on the standard port" };
  if (parsed.host === "") return { refusal: "ZEFT_BAD_INPUT: that URL names no host" };
  if (!allowedHosts.includes(parsed.host)) {
    return {
      refusal: `ZEFT_BAD_INPUT: ${parsed.host} is not the ЮKassa payment page; this can only open ${allowedHosts.join(" or ")}`,
    };
  }
  return { address: serializeUrl(parsed), host: parsed.host };
}

/** The refusal of `checkBillingUrl`, or null when the address may be opened. */
export function billingUrlRefusal(url: string, allowedHosts: readonly string[] = billingCheckoutHosts): string | null {
  const checked = checkBillingUrl(url, allowedHosts);
  return "refusal" in checked ? checked.refusal : null;
}

/**
 * Opens the payment provider's checkout page; outside the shell in a new tab,
 * after the same checks, with the address as they re-wrote it.
 */
export async function openBillingUrl(url: string): Promise<null> {
  if (inDesktopShell) return invokeCommand<null>("open_billing_url", { url });
  const checked = checkBillingUrl(url);
  if ("refusal" in checked) throw new Error(checked.refusal);
  openTab(checked.address);
  return null;
}

export async function openVendorPage(id: string): Promise<void> {
  const vendorPage = hook("__vendorPage");
  if (typeof vendorPage === "function") {
    await (vendorPage as (id: string) => unknown)(id);
    return;
  }
  if (!inDesktopShell) return;
  await invokeCommand("open_vendor_page", { id });
}

export async function driverPackInstall<T = unknown>(id: string): Promise<T> {
  const install = hookMember<DriverPackHook>("__driverPack", "install");
  if (install) return (await (install as (id: string) => unknown)(id)) as T;
  if (!inDesktopShell) throw new Error("ZEFT_UNAVAILABLE: driver installation needs the desktop app");
  return invokeCommand<T>("driver_pack_install", { id });
}

async function listOrEmpty<T>(member: keyof DriverPackHook, command: string): Promise<T[]> {
  const fn = hookMember<DriverPackHook>("__driverPack", member);
  if (fn) return (await fn()) as T[];
  if (!inDesktopShell) return [];
  try {
    return await invokeCommand<T[]>(command);
  } catch {
    return [];
  }
}

export function usbSeen<T = unknown>(): Promise<T[]> {
  return listOrEmpty<T>("seen", "usb_seen");
}

export function driversMissing<T = unknown>(): Promise<T[]> {
  return listOrEmpty<T>("missing", "drivers_missing");
}

export async function openRemoteDeskDownload(): Promise<void> {
  if (!inDesktopShell) {
    openTab(remoteDeskDownloadUrl);
    return;
  }
  await invokeCommand("open_anydesk");
}

/** The remote-desk id the support screen reads, when the command gives one. */
export async function remoteSupportStart<T = unknown>(): Promise<T> {
  if (!inDesktopShell) throw new Error("ZEFT_UNAVAILABLE: remote access needs the desktop app");
  return invokeCommand<T>("remote_support_start");
}

/** What became of a print: it went to the printer, or the print dialog was cancelled. */
export type PrintOutcome = "printed" | "cancelled";

/** The desktop shell's rejection of a print that failed, or that left an empty file, begins with this. */
export const printFailedPrefix = "printing failed: ";

/**
 * Opens the print dialog for the page as it stands (the "zeft-print" element is
 * what prints): the webview's own dialog inside the desktop shell, answered
 * once the print system took the job or the dialog was cancelled; the
 * browser's outside it, which does not say whether it was cancelled. Rejects
 * when either refuses, and inside the shell when the print failed.
 */
export async function openPrintDialog(): Promise<PrintOutcome> {
  if (inDesktopShell) {
    return (await invokeCommand("webview|print")) === "cancelled" ? "cancelled" : "printed";
  }
  if (typeof window === "undefined" || typeof window.print !== "function") {
    throw new Error("this page has no print dialog");
  }
  window.print();
  return "printed";
}

export function isWindowsShell(info: ShellInfo | null | undefined): boolean {
  return inDesktopShell && info?.platform === "windows";
}

/** True for a signed-in user record whose shop is known. */
export function hasShop(user: { shopId?: string | null } | null | undefined): boolean {
  return user !== null && user !== undefined && user.shopId !== null && user.shopId !== undefined;
}
