// A page script for the desktop test of a cut from the Cutting dialog (never
// shipped): bundled on its own and injected into the program's page, it proves
// the standard HP-GL driver with the calibration figure on the test's TCP
// listener, then opens the Cutting dialog over a small drawing twice: once for
// a machine on that TCP listener and once for one on the test's CUPS socket
// queue. Each time it presses "Cut the job", waits for the sent state, closes
// the dialog and reports through the log, where the test reads it: the SHA-256
// the progress events named, the last progress note, and every call the
// recording stand-in of the service took.
//
// The test puts `zeftProbeConfig = {port, queue, queueDetail}` in front of the bundle.
import paper from "paper";
import { createRoot } from "react-dom/client";
import { log } from "../../foundation/log";
import { EditorEngine } from "../../editor/engine/EditorEngine";
import { resetServiceClientForTests } from "../../service/client";
import { onPlotProgress, plotApplyCalibration, plotCalibrate } from "../bridge/commands";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { PlotDialog } from "../plot/PlotDialog";

declare const zeftProbeConfig: { port: number; queue: string; queueDetail: string };

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Every call the service took: its path and, for a close, the status. */
const serviceCalls: Array<[string, string | null]> = [];

function recordingService(): void {
  let opened = 0;
  const answer = (body: unknown) => new Response(JSON.stringify(body), { status: 200, headers: { "content-type": "application/json" } });
  resetServiceClientForTests({
    url: "http://service.test",
    driver: "gateway",
    sessionStorage: null,
    fetch: async (input, init) => {
      const path = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url).pathname;
      let body: Record<string, unknown> = {};
      try {
        body = JSON.parse(String(init?.body ?? "{}")) as Record<string, unknown>;
      } catch {
        body = {};
      }
      serviceCalls.push([path, typeof body.p_status === "string" ? body.p_status : null]);
      if (path === "/rpc/start_cut_job") {
        opened += 1;
        return answer([{ id: `job-${opened}`, action: "cut", status: "started" }]);
      }
      if (path === "/rpc/finish_cut_job") return answer([{ id: String(body.p_job_id), action: "cut", status: String(body.p_status) }]);
      return answer([]);
    },
  });
}

/** A hood and a mirror cap; `capAtIn` moves the cap, so that each cut is a stream of its own. */
function drawing(capAtIn: number): EditorEngine {
  const engine = new EditorEngine({ width: 800, height: 600 });
  engine.activate();
  const content = new paper.Group();
  engine.layers.art.addChild(content);
  engine.content = content;
  const upi = 96;
  const hood = new paper.Path.Rectangle({ point: [upi, upi], size: [12 * upi, 7 * upi], radius: upi });
  const cap = new paper.Path.Circle({ center: [capAtIn * upi, 4 * upi], radius: 2.5 * upi });
  for (const [name, item] of [["hood", hood], ["cap", cap]] as const) {
    item.name = name;
    item.strokeColor = new paper.Color("#000080");
    content.addChild(item);
  }
  engine.setBlanks(
    [{ id: "b", atYIn: 0, widthIn: 48, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }],
    "b",
  );
  engine.setSelection([]);
  return engine;
}

async function until<T>(what: string, probe: () => T | null | undefined | false, ms: number): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const found = probe();
    if (found) return found;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await pause(100);
  }
}

async function cutOn(label: string, machine: Machine, capAtIn: number): Promise<void> {
  machinesStore.setState({ machines: [machine], activeId: machine.id });
  const host = document.createElement("div");
  host.id = `plot-probe-${label}`;
  document.body.appendChild(host);
  const notes: string[] = [];
  const observer = new MutationObserver(() => {
    const note = host.querySelector("[data-testid=plot-sending]")?.textContent ?? null;
    if (note !== null && notes.at(-1) !== note) notes.push(note);
  });
  observer.observe(host, { subtree: true, childList: true, characterData: true });
  let job = "";
  const stop = onPlotProgress((p) => {
    job = p.job;
  });
  let closed = false;
  const root = createRoot(host);
  root.render(<PlotDialog engine={drawing(capAtIn)} tab={{ title: "Probe hood", projectId: null }} onClose={() => (closed = true)} onSetUp={() => {}} />);
  try {
    const cut = await until("a cut to be allowed", () => host.querySelector<HTMLButtonElement>("[data-testid=plot-cut]:not([disabled])"), 60_000).catch(
      (thrown: unknown) => {
        const blocked = host.querySelector("[data-testid=plot-blocked]")?.textContent ?? "no reason shown";
        throw new Error(`${thrown instanceof Error ? thrown.message : String(thrown)} (${label}: ${blocked})`);
      },
    );
    cut.click();
    await until("the end of the send", () => host.querySelector("[data-testid=plot-sent], [data-testid=plot-outcome]"), 90_000);
    const outcome = host.querySelector("[data-testid=plot-outcome]")?.textContent ?? null;
    host.querySelector<HTMLButtonElement>("[data-testid=plot-close]")!.click();
    await until("the dialog to close", () => closed, 5_000);
    // The record's close goes out as the dialog closes; let it arrive.
    await pause(500);
    log.info("probe cut", { label, job, note: notes.at(-1) ?? null, outcome });
  } finally {
    stop();
    observer.disconnect();
    root.unmount();
    host.remove();
  }
}

async function run(): Promise<void> {
  recordingService();
  const tcp = { kind: "tcp" as const, host: "127.0.0.1", port: zeftProbeConfig.port };
  await plotCalibrate("generic-hpgl", { width_in: 18, height_in: 24, at_y_in: 0 }, { id: `tcp:127.0.0.1:${tcp.port}`, label: "bench", kind: "tcp", duplex: true, host: tcp.host, port: tcp.port, detail: null });
  await plotApplyCalibration({
    schema: 1,
    driver_id: "generic-hpgl",
    driver_revision: 1,
    measured_feed_in: 10,
    measured_across_in: 6,
    notch_feed_end: false,
    notch_across_far: false,
  });
  log.info("probe calibrated");
  const base = { name: "", driverId: "generic-hpgl", condition: null, overcutIn: 0, proven: null, pathChecked: true as const };
  await cutOn("tcp", { ...base, id: "m-tcp", destination: tcp }, 17);
  await cutOn("queue", {
    ...base,
    id: "m-queue",
    destination: { kind: "queue", queue: zeftProbeConfig.queue, detail: zeftProbeConfig.queueDetail },
  }, 19);
  log.info("probe service", { calls: serviceCalls });
  log.info("probe done");
}

function start(): void {
  run().catch((thrown) => log.error("probe stopped", { message: thrown instanceof Error ? thrown.message : String(thrown) }));
}

if (document.body) start();
else document.addEventListener("DOMContentLoaded", start, { once: true });
