// The plotter check-in against the service stand-in: one "report" command
// answered, acknowledged, and followed by one "after-command" check-in.
import { afterEach, beforeEach, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type CallsSeed } from "../../../standin/testing/index";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { sessionStore } from "../../service/session";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { machinesStore } from "../machines/machinesStore";
import { plotterCheckIn, resetCheckInForTests } from "./checkIn";

const url = inject("standinUrl");
let seed: CallsSeed;

beforeEach(async () => {
  seed = await reset(url, { seed: "calls" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  resetCheckInForTests();
  machinesStore.setState({ machines: [], activeId: null });
  (globalThis as Record<string, unknown>).__plot = {
    devices: () => [{ kind: "tcp", host: "10.0.0.5", port: 9100, label: "Cutter" }],
    drivers: () => [],
    unqueued: () => [],
  };
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(() => {
  clearHooks();
  resetServiceClientForTests(null);
  vi.restoreAllMocks();
});

it("acknowledges an answered report command and checks in once more", async () => {
  const account = seed.accounts.alphaOwner;
  await serviceClient()!.auth.signIn(account.email, seed.password);
  sessionStore.setState({ fingerprint: "this-computer", user: { id: account.id, email: account.email, shopId: seed.shops.alpha, shopName: "Alpha Film", role: "owner", mustChangePassword: false } });
  await fault(url, { path: "/rpc/plotter_check_in", times: 1, status: 200, body: [{ id: seed.commands.alpha, kind: "report" }] });
  const mark = (await log(url)).length;

  await plotterCheckIn("devices-open");

  const sent = (await log(url)).slice(mark).filter((e) => e.path.startsWith("/rpc/plotter_"));
  expect(sent.map((e) => e.path)).toEqual(["/rpc/plotter_check_in", "/rpc/plotter_command_done", "/rpc/plotter_check_in"]);
  expect(sent[0]!.body).toMatchObject({ p_fingerprint: "this-computer", p_report: { why: "devices-open", devices: [{ id: "tcp:10.0.0.5:9100" }] } });
  expect(sent[1]!.body).toEqual({ p_id: seed.commands.alpha, p_ok: true, p_result: {} });
  expect(sent[1]!.status).toBeLessThan(300);
  expect(sent[2]!.body).toMatchObject({ p_fingerprint: "this-computer", p_report: { why: "after-command" } });
});
