// The driver catalogue and the plotter check-in against the service stand-in.
import { beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, reset, type CallsSeed } from "../../standin/testing/index";
import { createServiceClient, sha256Hex, type ServiceClient } from "./client";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: CallsSeed;
let client: ServiceClient;

beforeEach(async () => {
  seed = await reset(url, { seed: "calls" });
  client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
});

const signIn = (who: keyof CallsSeed["accounts"]) => client.auth.signIn(seed.accounts[who].email, seed.password);

describe("driver catalogue", () => {
  it("lists the published file, whose downloaded text matches its SHA-256", async () => {
    await signIn("alphaMember");
    const entries = await client.plotters.catalogue();
    expect(entries).toEqual([{ id: "catalogue-hpgl", revision: 3, minAppVersion: "1.0.0", storagePath: "catalogue-hpgl/3.toml", sha256: seed.driver.sha256 }]);
    const text = await client.plotters.download(entries[0]!.storagePath);
    expect(text).toContain('id = "catalogue-hpgl"\nrevision = 3\n');
    expect(sha256Hex(new TextEncoder().encode(text))).toBe(entries[0]!.sha256);
  });

  it("answers an empty list for an answer that is not a list, and throws a refusal", async () => {
    await signIn("alphaMember");
    await fault(url, { path: "/rpc/plot_driver_catalogue", status: 200, body: { id: "catalogue-hpgl" } });
    expect(await client.plotters.catalogue()).toEqual([]);
    await fault(url, { path: "/rpc/plot_driver_catalogue", status: 200, empty: true });
    expect(await client.plotters.catalogue()).toEqual([]);
    await fault(url, { path: "/rpc/plot_driver_catalogue", status: 503, body: { message: "down" } });
    await expect(client.plotters.catalogue()).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
  });

  it("refuses a download of a file that is not there, and a path that leaves its place before asking", async () => {
    await signIn("alphaMember");
    await expect(client.plotters.download("catalogue-hpgl/9.toml")).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
    const before = (await log(url)).length;
    await expect(client.plotters.download("../shop-photos/x.toml")).rejects.toMatchObject({ code: "ZEFT_BAD_INPUT" });
    expect((await log(url)).length).toBe(before);
  });
});

describe("plotter check-in", () => {
  const report = { devices: [{ id: "tcp:10.0.0.5:9100" }], reason: "dialog-open", platform: "linux x86_64" };

  it("stores the report and answers the commands waiting for this computer, then none once each is done", async () => {
    await signIn("alphaOwner");
    const commands = await client.plotters.checkIn("this-computer", report);
    expect(commands).toEqual([{ id: seed.commands.alpha, kind: "report", why: "support asked for a report" }]);

    await client.plotters.commandDone(seed.commands.alpha, true, { sent: "report-1" });
    expect(await client.plotters.checkIn("this-computer", { ...report, reason: "after-commands" })).toEqual([]);

    const stored = await client.driver.from("plotter_check_ins").select("fingerprint, report").order("id");
    expect(stored.data).toEqual([
      { fingerprint: "this-computer", report },
      { fingerprint: "this-computer", report: { ...report, reason: "after-commands" } },
    ]);
    const done = await client.driver.from("plotter_commands").select("ok, result").eq("id", seed.commands.alpha).single();
    expect(done.data).toEqual({ ok: true, result: { sent: "report-1" } });
  });

  it("sends the fingerprint and report as given and leaves another computer's command alone", async () => {
    await signIn("betaOwner");
    const before = (await log(url)).length;
    expect(await client.plotters.checkIn("this-computer", report)).toEqual([]);
    expect(await client.plotters.checkIn("another-computer", report)).toEqual([{ id: seed.commands.beta, kind: "test" }]);
    await client.plotters.commandDone(seed.commands.beta, false, { error: "no active machine" });
    const sent = (await log(url)).slice(before);
    expect(sent.map((e) => [e.path, e.body])).toEqual([
      ["/rpc/plotter_check_in", { p_fingerprint: "this-computer", p_report: report }],
      ["/rpc/plotter_check_in", { p_fingerprint: "another-computer", p_report: report }],
      ["/rpc/plotter_command_done", { p_id: seed.commands.beta, p_ok: false, p_result: { error: "no active machine" } }],
    ]);
  });

  it("yields no commands when the check-in answers an object", async () => {
    await signIn("alphaOwner");
    await fault(url, { path: "/rpc/plotter_check_in", status: 200, body: { id: "x", kind: "test" } });
    expect(await client.plotters.checkIn("this-computer", report)).toEqual([]);
  });

  it("is refused for an account without a shop and for another shop's command", async () => {
    await signIn("noShop");
    await expect(client.plotters.checkIn("this-computer", report)).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
    await signIn("betaOwner");
    await expect(client.plotters.commandDone(seed.commands.alpha, true, {})).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });
});
