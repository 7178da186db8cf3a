// The shell's update paths reach the close guards' pre-update save once the
// saving module is loaded.
import { expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ saved: 0, installed: 0 }));
vi.mock("./preUpdate", () => ({
  preUpdateNote: "Saved before an update",
  saveBeforeUpdateAndInstall: async () => {
    calls.saved += 1;
    return true;
  },
}));
vi.mock("../../foundation/update/updateFlow", () => ({ installUpdate: async () => void (calls.installed += 1) }));

it("the update button's save is the close guards' save", async () => {
  await import("./register");
  const { saveThenInstallUpdate } = await import("../shell/preUpdate");
  await saveThenInstallUpdate();
  expect(calls.saved).toBe(1);
  expect(calls.installed).toBe(0);
});
