import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { DriverFileImport, driverAddedSource, driverFileRefusal, otherProgramText, tooLargeText, windowsDriverText } from "./DriverFileImport";

let installs: Array<[string, boolean]>;
let refuse: unknown = null;

beforeEach(() => {
  installs = [];
  refuse = null;
  (globalThis as Record<string, unknown>).__plot = {
    installDriver: (toml: string, trusted: boolean) => {
      installs.push([toml, trusted]);
      if (refuse !== null) throw refuse;
      return { id: "shop-cutter", label: "Shop Cutter 60", revision: 1, source: "shop" };
    },
  };
});

afterEach(() => {
  cleanup();
  clearHooks();
});

async function choose(file: File): Promise<void> {
  const input = screen.getByTestId("driver-import-file") as HTMLInputElement;
  await act(async () => {
    fireEvent.change(input, { target: { files: [file] } });
  });
  // Let the read and the install settle.
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const message = () => screen.queryByTestId("driver-import-message")?.textContent ?? null;
const toml = 'schema = 1\nid = "shop-cutter"\nrevision = 1\n';

describe("DriverFileImport", () => {
  it("shows its labels in Russian", () => {
    render(<DriverFileImport />);
    expect(screen.getByText("Нет в списке?")).toBeTruthy();
    expect(screen.getByText("Загрузить файл драйвера…")).toBeTruthy();
  });

  it.each([
    ["plotter.PPD", 2000, translate(windowsDriverText, { name: "plotter.PPD" })],
    ["driver.inf", 10, translate(windowsDriverText, { name: "driver.inf" })],
    ["cutter.ini", 500, translate(otherProgramText, { name: "cutter.ini" })],
    ["cutter.toml", 300_000, translate(tooLargeText, { name: "cutter.toml", kb: 293 })],
  ])("refuses %s in the window's language before anything reaches the bridge", async (name, size, text) => {
    const onDone = vi.fn();
    render(<DriverFileImport onDone={onDone} />);
    await choose(new File([new Uint8Array(size)], name));
    expect(message()).toBe(text);
    expect(text).not.toBe(name);
    expect(installs).toEqual([]);
    expect(onDone).not.toHaveBeenCalled();
  });

  it("takes a file of exactly 256 KiB, and one without an extension", () => {
    expect(driverFileRefusal("big.toml", 256 * 1024)).toBeNull();
    expect(driverFileRefusal("cutter", 100)).toBeNull();
    expect(driverFileRefusal("cutter.toml.exe", 100)).toBe(translate(windowsDriverText, { name: "cutter.toml.exe" }));
  });

  it("installs a valid file untrusted, says so and calls onDone once", async () => {
    const onDone = vi.fn();
    render(<DriverFileImport onDone={onDone} />);
    await choose(new File([toml], "cutter.toml"));
    expect(installs).toEqual([[toml, false]]);
    expect(message()).toBe(
      translate(driverAddedSource, { label: "Shop Cutter 60" }),
    );
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("says it is reading while the install runs, without the last message", async () => {
    render(<DriverFileImport />);
    await choose(new File(["x"], "cutter.ini"));
    expect(message()).not.toBeNull();
    let finish: (value: unknown) => void = () => {};
    (globalThis as unknown as Record<string, Record<string, unknown>>).__plot!.installDriver = () => new Promise((resolve) => (finish = resolve));
    await choose(new File([toml], "cutter.toml"));
    expect(screen.getByText("Чтение…")).toBeTruthy();
    expect(message()).toBeNull();
    expect((screen.getByTestId("driver-import-file") as HTMLInputElement).disabled).toBe(true);
    await act(async () => finish({ id: "shop-cutter", label: "Shop Cutter 60" }));
    expect(screen.getByText("Загрузить файл драйвера…")).toBeTruthy();
    expect(message()).toBe(translate(driverAddedSource, { label: "Shop Cutter 60" }));
  });

  it.each([
    // A driver file's own fault is named in the file's own words, which the shop checks against it.
    [{ code: "ZEFT_PLOT_DRIVER_INVALID", message: "`shop-cutter`: `plu_per_inch` must be above 0.", subject: "shop-cutter" }, "`shop-cutter`: `plu_per_inch` must be above 0."],
    [
      { code: "ZEFT_PLOT_UNKNOWN", message: "the driver could not be written to /root/.local/share/app.zeft.cutter/drivers/shop-cutter.toml: No space left on device", subject: null },
      translate("The driver file could not be saved on this computer — {why}. Make room on the disk, then import it again.", { why: translate("the disk is full") }),
    ],
  ])("shows the native side's refusal %j in words, without a folder's path", async (thrown, text) => {
    refuse = thrown;
    const onDone = vi.fn();
    render(<DriverFileImport onDone={onDone} />);
    await choose(new File([toml], "cutter.toml"));
    expect(message()).toBe(text);
    expect(message()).not.toContain("/root");
    expect(onDone).not.toHaveBeenCalled();
  });

  it("reads the same file chosen twice twice, and a new choice removes the last message", async () => {
    render(<DriverFileImport />);
    const file = new File([toml], "cutter.toml");
    await choose(file);
    expect((screen.getByTestId("driver-import-file") as HTMLInputElement).value).toBe("");
    await choose(file);
    expect(installs).toHaveLength(2);
    await choose(new File(["x"], "cutter.ini"));
    expect(message()).toBe(translate(otherProgramText, { name: "cutter.ini" }));
    expect(installs).toHaveLength(2);
  });
});
