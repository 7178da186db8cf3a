// The Cutting dialog on the cutting test page: a small drawing on a 24 in
// blank, two machines over the page's hook, ready to cut or (with `blocked`)
// with the parts sticking out above the film at the drawn position. With
// `sending`, a send goes to a stand-in service and holds at 60 % until the
// test calls `__finishSend()`.
import paper from "paper";
import { useState, type ReactElement } from "react";
import { EditorEngine } from "../../editor/engine/EditorEngine";
import type { PlotJob } from "../bridge/types";
import { plotSettingsKey } from "../job/dialogSettings";
import { resetServiceClientForTests } from "../../service/client";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { PlotDialog } from "../plot/PlotDialog";

const upi = 96;
const page = window as unknown as Record<string, unknown>;

function drawing(blocked: boolean): EditorEngine {
  const engine = new EditorEngine({ width: 800, height: 600 });
  engine.activate();
  const content = new paper.Group();
  engine.layers.art.addChild(content);
  engine.content = content;
  const shift = blocked ? -3 : 1;
  const shapes: Array<[string, paper.Path]> = [
    ["hood", new paper.Path.Rectangle({ point: [1 * upi, (shift + 1) * upi], size: [14 * upi, 8 * upi], radius: upi })],
    ["door", new paper.Path.Rectangle({ point: [17 * upi, (shift + 1) * upi], size: [10 * upi, 12 * upi] })],
    ["mirror", new paper.Path.Circle({ center: [32 * upi, (shift + 5) * upi], radius: 3 * upi })],
  ];
  for (const [name, item] of shapes) {
    item.name = name;
    item.strokeColor = new paper.Color("#000080");
    content.addChild(item);
  }
  engine.setBlanks(
    [{ id: "b", atYIn: 0, widthIn: 60, heightIn: 24, origin: 4, material: "Плёнка ZEFT 60", materialRollId: null, thicknessIn: null, orientation: "landscape" }],
    "b",
  );
  return engine;
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A service that opens, pictures and closes cut records and takes support requests, without leaving the page. */
function standInService(): void {
  const answer = (body: unknown) => new Response(JSON.stringify(body), { status: 200, headers: { "content-type": "application/json" } });
  resetServiceClientForTests({
    url: "http://service.test",
    driver: "gateway",
    sessionStorage: null,
    fetch: async (input) => {
      await pause(150);
      const path = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url).pathname;
      if (path === "/rpc/start_cut_job") return answer([{ id: "job-12", action: "cut", status: "started" }]);
      if (path === "/rpc/finish_cut_job") return answer([{ id: "job-12", action: "cut", status: "failed" }]);
      if (path === "/rpc/file_support_request") return answer([{ id: "r1", body: "", status: "open" }]);
      return answer([]);
    },
  });
}

type Progress = (p: { job: string; sent: number; total: number }) => void;

/** A send that reports 0 and 60 %, waits for `__finishSend()`, then reports the rest and answers. */
function holdingSend(): void {
  const hook = page.__plot as Record<string, unknown>;
  const followers = new Set<Progress>();
  hook.onProgress = (callback: Progress) => {
    followers.add(callback);
    return () => followers.delete(callback);
  };
  hook.send = async (_job: PlotJob, _device: unknown, sha: string) => {
    const total = 2048;
    const tell = (sent: number) => followers.forEach((f) => f({ job: sha, sent, total }));
    tell(0);
    await pause(100);
    tell(1229);
    await new Promise((resolve) => (page.__finishSend = resolve));
    tell(total);
    return { bytes_written: total, transport: "usb_print", device: "Graphtec_CE6000", delivery: "queued", spool_job: "12" };
  };
}

function preparePage(blocked: boolean, sending = false): void {
  if (sending) {
    standInService();
    holdingSend();
  }
  const hook = page.__plot as Record<string, unknown>;
  // A test may have every preview refused: `__previewFailure` is the command's error object.
  if (page.__previewFailure !== undefined) {
    hook.preview = () => {
      throw page.__previewFailure;
    };
  }
  if (typeof hook.preview !== "function") {
    hook.preview = (job: PlotJob) => ({
      bytes_len: 2048,
      sha256: "c".repeat(64),
      stats: { feed_in: 38.5, across_in: 13, lead_in_in: 0, copy_stride_in: 34, contours: job.contours.length },
      order: job.contours.map((c) => ({ id: c.id, copy: 0, reversed: false })),
      warnings: [],
      send_gate: { kind: "allowed" },
    });
  }
  localStorage.setItem(plotSettingsKey, JSON.stringify({ atDrawnPosition: blocked, copies: 2 }));
  // A test may set its own machines up: `__plotMachines`, the first one active.
  if (Array.isArray(page.__plotMachines)) {
    const machines = page.__plotMachines as Machine[];
    machinesStore.setState({ machines, activeId: machines[0]?.id ?? null });
    return;
  }
  machinesStore.setState({
    machines: [
      {
        id: "m-usb",
        name: "Graphtec в цеху",
        driverId: "graphtec-ce6000",
        destination: { kind: "queue", queue: "Graphtec_CE6000", detail: "usb://Graphtec/CE6000?serial=A1B2C3" },
        condition: null,
        overcutIn: 0,
        proven: null,
        pathChecked: true,
      },
      {
        id: "m-serial",
        name: "",
        driverId: "teneth-tn720",
        destination: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: "/dev/ttyUSB0", baud: 19200 },
        condition: null,
        overcutIn: 0,
        proven: null,
      },
    ],
    activeId: "m-usb",
  });
}

export function PlotView({ blocked, sending = false }: { blocked: boolean; sending?: boolean }): ReactElement {
  const [engine] = useState(() => {
    preparePage(blocked, sending);
    return drawing(blocked);
  });
  const [open, setOpen] = useState(true);
  const [setUp, setSetUp] = useState(0);
  if (!open) return <p data-testid="view-closed">closed after {setUp} set-up request(s)</p>;
  return <PlotDialog engine={engine} tab={{ title: "Капот", projectId: "p1" }} onClose={() => setOpen(false)} onSetUp={() => setSetUp((n) => n + 1)} />;
}
