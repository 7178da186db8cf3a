// The cutting test page (tests only, never in the shipped bundle): shows the
// one view named by `?view=` over the `__plot` hook. A test may put its own
// hook in place before the page loads; otherwise the page answers with a
// small one of its own. React views are in `views` below; plain views that
// mount into the root themselves are in ./views.ts.
import { StrictMode, useEffect, useState, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { useStore } from "zustand";
import "../../foundation/style.css";
import "../../foundation/theme";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { CalibrateDialog } from "../calibrate/CalibrateDialog";
import { DriverFileImport } from "../drivers/DriverFileImport";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { CutProblemPanel } from "../problem/CutProblemPanel";
import type { CutJob } from "../records/cutRecords";
import { resetServiceClientForTests } from "../../service/client";
import { hasDomView, showDomView } from "./domView";

const page = window as unknown as Record<string, unknown>;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

if (page.__plot === undefined) {
  page.__plot = {
    async calibrate() {
      await pause(200);
      return { bytes: 412, sha256: "0".repeat(64), calibration: true, elapsedMs: 200 };
    },
    async applyCalibration() {
      await pause(200);
      return ["The across axis runs towards the operator: the origin moves to the far edge."];
    },
    async installDriver(toml: string) {
      await pause(200);
      const id = /^id\s*=\s*"([^"]+)"/m.exec(toml)?.[1];
      if (id === undefined) throw { code: "ZEFT_PLOT_DRIVER_INVALID", message: "the driver file names no `id`.", subject: null };
      return { id, label: /^label\s*=\s*"([^"]+)"/m.exec(toml)?.[1] ?? id, revision: 1, source: "shop" };
    },
  };
}

const sampleMachine: Machine = {
  id: "test-machine",
  name: "Graphtec CE7000-130 в цеху",
  driverId: "generic-hpgl",
  destination: { kind: "tcp", host: "192.168.1.40", port: 9100 },
  condition: null,
  overcutIn: 0,
  proven: null,
};

function CalibrateView(): ReactElement {
  const [open, setOpen] = useState(true);
  const [done, setDone] = useState(0);
  if (!open) return <p data-testid="view-closed">closed after {done} save(s)</p>;
  return (
    <CalibrateDialog
      machine={sampleMachine}
      driver={{ id: "generic-hpgl", label: "Generic HP-GL cutter", revision: 1, flipAcross: false }}
      blank={{ widthIn: 30, heightIn: 24, atYIn: 0 }}
      onDone={() => setDone((n) => n + 1)}
      onClose={() => setOpen(false)}
    />
  );
}

function DriverImportView(): ReactElement {
  const [imports, setImports] = useState(0);
  return (
    <div className="dlg dlg--narrow" style={{ margin: "16px auto" }}>
      <div className="dlg__title">Devices</div>
      <div className="dlg__body">
        <DriverFileImport onDone={() => setImports((n) => n + 1)} />
        <p className="fields__note" data-testid="view-imports">
          {imports}
        </p>
      </div>
    </div>
  );
}

/** What the cut problem views' stand-in service answers; a test may set it before the page loads. */
interface CutProblemService {
  /** The support request is refused with this message. */
  refuse?: string;
  delayMs?: number;
}

/** A service that takes closes and support requests after a pause, without leaving the page. */
function standInService(): void {
  const settings = (page.__cutProblem ?? {}) as CutProblemService;
  const answer = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
  resetServiceClientForTests({
    url: "http://service.test",
    driver: "gateway",
    sessionStorage: null,
    fetch: async (input) => {
      await pause(settings.delayMs ?? 400);
      const path = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url).pathname;
      if (path === "/rpc/finish_cut_job") return answer(200, [{ id: "job-7", status: "failed" }]);
      if (path === "/rpc/file_support_request") {
        return settings.refuse ? answer(503, { message: settings.refuse }) : answer(200, [{ id: "r1", body: "", status: "open" }]);
      }
      return answer(404, { message: `no ${path} here` });
    },
  });
}

const problemMachine: Machine = { ...sampleMachine, destination: { kind: "queue", queue: "Graphtec_CE7000", detail: "usb://Graphtec/CE7000" } };

function CutProblemView({ failed }: { failed: boolean }): ReactElement {
  const [record, setRecord] = useState<CutJob | null>(failed ? null : { id: "job-7", status: "started" });
  const [again, setAgain] = useState(0);
  const [ready] = useState(() => {
    standInService();
    machinesStore.setState({ machines: [problemMachine], activeId: problemMachine.id });
    return true;
  });
  const machine = useStore(machinesStore, (s) => s.machines[0] ?? null);
  return (
    <div className="dlg" style={{ margin: "16px auto" }}>
      <div className="dlg__title">Резка</div>
      <div className="dlg__body">
        {ready && (
          <CutProblemPanel
            record={record}
            rememberedJobId="job-7"
            bookedYards={1.25}
            currentYards={1.25}
            machine={machine}
            driver={{ id: "generic-hpgl", label: "Generic HP-GL cutter" }}
            replacedDriver={null}
            scope="blank"
            title="Toyota Camry 2021 — капот"
            lastSend={failed ? null : { bytes: 18432, transport: "usb_print", delivery: "queued" }}
            sendError={failed ? "ZEFT_PLOT_WRITE_FAILED: the plotter stopped taking the job after 0 of 18432 bytes (the port closed)" : null}
            intendedLengthIn={1000 / 25.4}
            blocked={false}
            sending={false}
            failedSend={failed ? { fixed: null } : null}
            onCutAgain={() => setAgain((n) => n + 1)}
            onRecordClosed={() => setRecord(null)}
          />
        )}
        <p className="fields__note" data-testid="view-again">
          {again}
        </p>
      </div>
    </div>
  );
}

const views: Record<string, () => ReactElement> = {
  "cut-problem": () => <CutProblemView failed={false} />,
  "cut-problem-failed": () => <CutProblemView failed />,
  calibrate: () => <CalibrateView />,
  "driver-import": () => <DriverImportView />,
};

function TestPage(): ReactElement {
  const scale = uiSizeStore((s) => s.scale);
  const name = new URLSearchParams(window.location.search).get("view") ?? "";
  const view = Object.hasOwn(views, name) ? views[name] : undefined;
  useEffect(() => {
    // Tells a browser test the view is up (the plain views say it the same way).
    if (view) document.body.dataset.view = name;
  }, [view, name]);
  return (
    <div className="testpage" data-view={name} style={uiScaleStyle(scale)}>
      {view ? view() : <p>There is no view "{name}".</p>}
    </div>
  );
}

const root = document.getElementById("root");
const viewName = new URLSearchParams(window.location.search).get("view") ?? "";
if (root && hasDomView(viewName)) {
  showDomView(root, viewName);
} else if (root) {
  if (!Object.hasOwn(views, viewName)) document.body.dataset.view = "missing";
  createRoot(root).render(
    <StrictMode>
      <TestPage />
    </StrictMode>,
  );
}
