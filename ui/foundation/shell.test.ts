import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import billingUrls from "../../tests/fixtures/billing_urls.json";
import { toZeftError } from "./errors";
import { clearHooks, installFakeShell, type FakeShell } from "./testing/fakeShell";

type Shell = typeof import("./shell");
const g = globalThis as Record<string, unknown>;

async function load(): Promise<Shell> {
  vi.resetModules();
  return import("./shell");
}

let openSpy: ReturnType<typeof vi.fn>;
beforeEach(() => {
  openSpy = vi.fn();
  vi.stubGlobal("open", openSpy);
});
afterEach(() => {
  clearHooks();
  vi.unstubAllGlobals();
});

describe("outside the desktop shell", () => {
  let s: Shell;
  beforeEach(async () => {
    s = await load();
  });

  it("answers the quiet defaults without calling anything", async () => {
    expect(s.inDesktopShell).toBe(false);
    expect(await s.shellInfo()).toBeNull();
    expect(await s.diagnosticsLog()).toBeNull();
    expect(await s.credentialsLoad()).toEqual({ supported: false, email: null, password: null });
    expect(await s.credentialsSave("a@b.c", "pw")).toBeUndefined();
    expect(await s.credentialsClear()).toBeUndefined();
    expect(await s.openVendorPage("graphtec")).toBeUndefined();
    expect(await s.usbSeen()).toEqual([]);
    expect(await s.driversMissing()).toEqual([]);
    expect(openSpy).not.toHaveBeenCalled();
  });

  it("refuses the desktop-only actions with ZEFT_UNAVAILABLE texts that stay unknown to the error model", async () => {
    await expect(s.driverPackInstall("graphtec")).rejects.toThrow(
      "ZEFT_UNAVAILABLE: driver installation needs the desktop app",
    );
    const err = await s.remoteSupportStart().catch((e: unknown) => e);
    expect((err as Error).message).toBe("ZEFT_UNAVAILABLE: remote access needs the desktop app");
    expect(toZeftError(err).code).toBe("ZEFT_UNKNOWN");
    expect(toZeftError(err).message).toBe("ZEFT_UNAVAILABLE: remote access needs the desktop app");
  });

  it("opens the remote-desk download page and an allowed payment page, re-written as checked, in new tabs", async () => {
    await s.openRemoteDeskDownload();
    expect(await s.openBillingUrl("https://YooMoney.ru:443/checkout/payments/v2/contract?orderId=1")).toBeNull();
    expect(openSpy.mock.calls).toEqual([
      ["https://anydesk.com/ru/downloads", "_blank", "noopener,noreferrer"],
      ["https://yoomoney.ru/checkout/payments/v2/contract?orderId=1", "_blank", "noopener,noreferrer"],
    ]);
  });

  // The same table drives the native command's tests: both sides agree on every address.
  it.each(billingUrls.refused)("refuses $url as the native command does", ({ url, refusal }) => {
    expect(s.checkBillingUrl(url, [billingUrls.host])).toEqual({ refusal });
  });

  it.each(billingUrls.opened)("opens $url as $address, as the native command does", ({ url, address }) => {
    expect(s.checkBillingUrl(url, [billingUrls.host])).toEqual({ address, host: billingUrls.host });
  });

  it.each([
    ["not a url", "ZEFT_BAD_INPUT: that is not a URL"],
    ["http://yoomoney.ru/checkout", "ZEFT_BAD_INPUT: only https pages can be opened"],
    ["javascript:alert(1)", "ZEFT_BAD_INPUT: only https pages can be opened"],
    ["https://user@yoomoney.ru/checkout", "ZEFT_BAD_INPUT: a payment page carries no credentials"],
    ["https://user:@yoomoney.ru/checkout", "ZEFT_BAD_INPUT: a payment page carries no credentials"],
    ["https://yoomoney.ru:8443/checkout", "ZEFT_BAD_INPUT: a payment page is on the standard port"],
    [
      "https://evil.example/yoomoney.ru",
      "ZEFT_BAD_INPUT: evil.example is not the ЮKassa payment page; this can only open yoomoney.ru",
    ],
    [
      "https://yoomoney.ru.evil.example/",
      "ZEFT_BAD_INPUT: yoomoney.ru.evil.example is not the ЮKassa payment page; this can only open yoomoney.ru",
    ],
  ])("refuses %s before opening a tab", async (url, text) => {
    await expect(s.openBillingUrl(url)).rejects.toThrow(text);
    expect(openSpy).not.toHaveBeenCalled();
    expect(toZeftError(await s.openBillingUrl(url).catch((e: unknown) => e)).code).toBe("ZEFT_BAD_INPUT");
  });

  it("lists the allowed hosts joined by or", async () => {
    expect(s.billingUrlRefusal("https://x.test/", ["a.test", "b.test"])).toBe(
      "ZEFT_BAD_INPUT: x.test is not the ЮKassa payment page; this can only open a.test or b.test",
    );
    expect(s.billingUrlRefusal("https://B.TEST/pay", ["a.test", "b.test"])).toBeNull();
  });

  it("rejects a direct command call, naming the command", async () => {
    await expect(s.invokeCommand("plot_send", {})).rejects.toMatch(/plot_send/);
  });

  it("isWindowsShell is false outside the shell; hasShop reads shopId", () => {
    const win = { appVersion: "1", frameworkVersion: "2", platform: "windows", arch: "x86_64", hostname: null };
    expect(s.isWindowsShell(win)).toBe(false);
    expect(s.isWindowsShell(null)).toBe(false);
    expect(s.hasShop({ shopId: "s1" })).toBe(true);
    expect(s.hasShop({ shopId: null })).toBe(false);
    expect(s.hasShop(null)).toBe(false);
  });
});

describe("inside the desktop shell", () => {
  let s: Shell;
  let shell: FakeShell;
  const reply = { app_version: "1.0.76", framework_version: "2.41.6", platform: "linux", arch: "x86_64" };

  beforeEach(async () => {
    shell = installFakeShell({
      shell_info: () => reply,
      diagnostics_log: () => ({ text: "log", truncated: false }),
      credentials_load: () => ({ supported: true, email: "a@b.c", password: "pw" }),
      credentials_save: () => null,
      credentials_clear: () => null,
      open_billing_url: () => null,
      open_vendor_page: () => null,
      driver_pack_install: (a) => ({ installed: a.id }),
      usb_seen: () => {
        throw "usb listing failed";
      },
      drivers_missing: () => [{ id: "x" }],
      open_anydesk: () => null,
      remote_support_start: () => {
        throw "ZEFT_UNAVAILABLE: built-in remote access is Windows only";
      },
    });
    s = await load();
  });

  it("calls each command with its argument keys and passes replies through", async () => {
    expect(s.inDesktopShell).toBe(true);
    expect(await s.shellInfo()).toEqual({
      appVersion: "1.0.76",
      frameworkVersion: "2.41.6",
      platform: "linux",
      arch: "x86_64",
      hostname: null,
    });
    expect(await s.diagnosticsLog()).toEqual({ text: "log", truncated: false });
    expect(await s.credentialsLoad()).toEqual({ supported: true, email: "a@b.c", password: "pw" });
    expect(await s.credentialsSave("a@b.c", "pw")).toBeUndefined();
    expect(await s.credentialsClear()).toBeUndefined();
    expect(await s.openBillingUrl("http://anything")).toBeNull();
    expect(await s.openVendorPage("roland")).toBeUndefined();
    expect(await s.driverPackInstall("graphtec")).toEqual({ installed: "graphtec" });
    expect(await s.driversMissing()).toEqual([{ id: "x" }]);
    expect(await s.openRemoteDeskDownload()).toBeUndefined();
    expect(shell.calls).toEqual([
      ["shell_info", {}],
      ["diagnostics_log", {}],
      ["credentials_load", {}],
      ["credentials_save", { email: "a@b.c", password: "pw" }],
      ["credentials_clear", {}],
      ["open_billing_url", { url: "http://anything" }],
      ["open_vendor_page", { id: "roland" }],
      ["driver_pack_install", { id: "graphtec" }],
      ["drivers_missing", {}],
      ["open_anydesk", {}],
    ]);
    expect(openSpy).not.toHaveBeenCalled();
  });

  it("keeps a host name the reply gives", async () => {
    shell.remove();
    installFakeShell({ shell_info: () => ({ ...reply, hostname: "shop-pc" }) });
    expect((await s.shellInfo())?.hostname).toBe("shop-pc");
  });

  it("answers an empty list when a listing command rejects, and lets other rejections through", async () => {
    expect(await s.usbSeen()).toEqual([]);
    await expect(s.remoteSupportStart()).rejects.toBe("ZEFT_UNAVAILABLE: built-in remote access is Windows only");
  });

  it("isWindowsShell reads the platform inside the shell", () => {
    const info = { appVersion: "1", frameworkVersion: "2", platform: "windows", arch: "x86_64", hostname: null };
    expect(s.isWindowsShell(info)).toBe(true);
    expect(s.isWindowsShell({ ...info, platform: "linux" })).toBe(false);
    expect(s.isWindowsShell(null)).toBe(false);
  });

  it("lets the hooks answer first, each member by itself", async () => {
    const info = { appVersion: "9", frameworkVersion: "9", platform: "macos", arch: "arm64", hostname: "h" };
    g.__shell = info;
    g.__diag = { log: () => ({ text: "hooked" }) };
    const vendor = vi.fn();
    g.__vendorPage = vendor;
    g.__driverPack = { seen: () => [{ usb: 1 }] };
    expect(await s.shellInfo()).toBe(info);
    expect(await s.diagnosticsLog()).toEqual({ text: "hooked" });
    await s.openVendorPage("summa");
    expect(vendor).toHaveBeenCalledWith("summa");
    expect(await s.usbSeen()).toEqual([{ usb: 1 }]);
    expect(await s.driversMissing()).toEqual([{ id: "x" }]);
    expect(await s.driverPackInstall("gcc")).toEqual({ installed: "gcc" });
    expect(shell.names()).toEqual(["drivers_missing", "driver_pack_install"]);
  });
});

describe("openPrintDialog", () => {
  it("opens the browser's dialog outside the shell and rejects when it throws", async () => {
    const s = await load();
    const print = vi.fn();
    vi.stubGlobal("print", print);
    await expect(s.openPrintDialog()).resolves.toBe("printed");
    expect(print).toHaveBeenCalledTimes(1);
    print.mockImplementation(() => {
      throw new Error("printing is disabled");
    });
    await expect(s.openPrintDialog()).rejects.toThrow("printing is disabled");
  });

  it("asks the shell's webview inside it, answers what became of the print, and rejects with the shell's refusal", async () => {
    const print = vi.fn();
    vi.stubGlobal("print", print);
    let answer = "printed";
    const shell = installFakeShell({ "webview|print": () => answer });
    const s = await load();
    await expect(s.openPrintDialog()).resolves.toBe("printed");
    answer = "cancelled";
    await expect(s.openPrintDialog()).resolves.toBe("cancelled");
    expect(shell.calls).toEqual([
      ["webview|print", {}],
      ["webview|print", {}],
    ]);
    shell.remove();
    installFakeShell({});
    await expect(s.openPrintDialog()).rejects.toBe("unknown command webview|print");
    expect(print).not.toHaveBeenCalled();
  });
});

describe("hooks outside the desktop shell", () => {
  it("answer in place of the quiet defaults", async () => {
    const s = await load();
    g.__shell = { appVersion: "1", frameworkVersion: "1", platform: "linux", arch: "x86_64", hostname: "x" };
    g.__driverPack = { install: (id: string) => `installed ${id}`, missing: () => ["m"] };
    g.__diag = { submit: () => null };
    expect((await s.shellInfo())?.hostname).toBe("x");
    expect(await s.driverPackInstall("a")).toBe("installed a");
    expect(await s.driversMissing()).toEqual(["m"]);
    expect(await s.usbSeen()).toEqual([]);
    expect(await s.diagnosticsLog()).toBeNull();
    g.__shell = "";
    expect(await s.shellInfo()).toBeNull();
  });

  it("the diagnostics hook's submit takes a report only when the hook offers it", async () => {
    const s = await load();
    g.__diag = { log: () => ({ text: "x" }) };
    expect(s.diagnosticsSubmitHook()).toBeNull();
    const submit = vi.fn((report: unknown) => ({ id: "h1", report }));
    g.__diag = { submit };
    expect(await s.diagnosticsSubmitHook()!({ log: "l" })).toEqual({ id: "h1", report: { log: "l" } });
    expect(submit).toHaveBeenCalledTimes(1);
  });
});
