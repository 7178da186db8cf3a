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
import { translate } from "../../foundation/translate";
import { readDeviceSummary, readDriverSummary } from "../bridge/readers";
import { CalibrateDialog } from "../calibrate/CalibrateDialog";
import { AddMachinePanel } from "../devices/AddMachinePanel";
import { DevicesDialog } from "../devices/DevicesDialog";
import { machinesStore } from "../machines/machinesStore";
import { SetUpSteps } from "../devices/SetUpSteps";
import { openWizard, type WizardStep } from "../devices/wizard";
import type { Destination } from "../machines/machine";
import { portCandidates } from "../ports/recognition";
import { DriverFileImport } from "../drivers/DriverFileImport";
import type { Machine } from "../machines/machine";
import { CutPreview } from "../preview/CutPreview";
import { pageClock, type Clock, type PreviewContour } from "../preview/cutOrder";
import { CutProblemPanel } from "../problem/CutProblemPanel";
import type { CutJob } from "../records/cutRecords";
import { resetServiceClientForTests } from "../../service/client";
import { hasDomView, showDomView } from "./domView";
import { PlotView } from "./plotView";

const page = window as unknown as Record<string, unknown>;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// A test may hold some drivers to the calibration figure: `__calibrationOnly` lists their ids.
const calibrationOnly = new Set(Array.isArray(page.__calibrationOnly) ? (page.__calibrationOnly as string[]) : []);
const gateOf = (id: string) => (calibrationOnly.has(id) ? { kind: "calibration-only", reason: "not proved on a real machine yet" } : { kind: "allowed" });

const pageDrivers = [
  {
    id: "generic-hpgl",
    label: "Generic HP-GL cutter",
    vendor: "",
    send_gate: gateOf("generic-hpgl"),
    transports: [
      { kind: "usb_print", supported: true },
      { kind: "serial", supported: true, baud: [9600, 19200, 38400], line: "8N1" },
      { kind: "tcp_raw", supported: true },
    ],
  },
  {
    id: "graphtec-ce6000",
    label: "Graphtec CE6000",
    vendor: "Graphtec",
    model: "CE6000",
    send_gate: gateOf("graphtec-ce6000"),
    transports: [{ kind: "usb_print", supported: true, queue_match: ["ce6000"] }],
  },
  {
    id: "teneth-tn720",
    label: "Teneth TN-720",
    vendor: "Teneth",
    model: "TN-720",
    send_gate: gateOf("teneth-tn720"),
    transports: [{ kind: "serial", supported: true, baud: [9600, 19200, 38400], line: "8N1" }],
  },
  { id: "summa-dmpl", label: "Summa D-series (DM/PL)", vendor: "Summa", send_gate: gateOf("summa-dmpl") },
];

const pagePorts = [
  { kind: "queue", queue: "Graphtec_CE6000", label: "Graphtec CE6000", detail: "usb://Graphtec/CE6000?serial=A1B2C3" },
  { kind: "queue", queue: "com:/dev/ttyUSB0", label: "ttyUSB0", detail: "/dev/ttyUSB0" },
  { kind: "queue", queue: "PDF", label: "PDF", detail: "file:///var/spool/cups-pdf/out.pdf" },
  // A test may plug in more ports: `__extraPorts`.
  ...(Array.isArray(page.__extraPorts) ? (page.__extraPorts as unknown[]) : []),
];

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
    drivers: () => pageDrivers,
    devices: () => pagePorts,
    unqueued: () => [{ target: "usb://Graphtec/CE7000-60?serial=G7K1234", label: "Graphtec CE7000-60" }],
    async makeQueue() {
      await pause(300);
      return "ZEFT_plotter";
    },
    async installDriver(toml: string) {
      await pause(200);
      const id = /^id\s*=\s*"([^"]+)"/m.exec(toml)?.[1];
      if (id === undefined) throw { code: "ZEFT_PLOT_DRIVER_INVALID", message: "the driver file names no `id`.", subject: null };
      return { id, label: /^label\s*=\s*"([^"]+)"/m.exec(toml)?.[1] ?? id, revision: 1, source: "shop" };
    },
  };
}

// The page stands for the desktop shell on Linux unless a test says otherwise.
if (page.__shell === undefined) {
  page.__shell = { appVersion: "1.0.76", frameworkVersion: "test", platform: "linux", arch: "x86_64", hostname: "shop" };
}
if (page.__vendorPage === undefined) {
  page.__vendorPage = (id: string) => {
    page.__vendorPageOpened = id;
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

/** Three parts, one with a hole, for the cut order map. */
const previewContours: PreviewContour[] = [
  { id: "1", part: "1", closed: true, points: [[1, 2], [9, 2], [9, 8], [1, 8]] },
  { id: "2.0", part: "2", closed: true, points: [[11, 1], [19, 1], [19, 9], [11, 9]] },
  { id: "2.1", part: "2", closed: true, points: [[13, 3], [17, 3], [17, 7], [13, 7]] },
  { id: "3", part: "3", closed: false, points: [[21, 2], [25, 5], [21, 8]] },
];

/** The page's own time, which a test moves by setting `__clockMs`. */
const testClock: Clock = {
  now: () => (typeof page.__clockMs === "number" ? page.__clockMs : pageClock.now()),
  frame: (callback) => pageClock.frame(callback),
};

function CutPreviewView(): ReactElement {
  return (
    <div className="dlg" style={{ margin: "16px auto", width: 720 }}>
      <div className="dlg__title">Cut order</div>
      <div className="dlg__body">
        <CutPreview
          contours={previewContours}
          order={null}
          blank={{ widthIn: 60, heightIn: 10, atYIn: 0 }}
          copies={2}
          strideIn={26}
          offsetIn={[0, 0]}
          maxHeight={260}
          clock={testClock}
        />
      </div>
    </div>
  );
}

const sampleDrivers = pageDrivers.map(readDriverSummary);
const samplePorts = pagePorts.map(readDeviceSummary);

/** The add-a-plotter wizard as the devices dialog holds it; what it adds is written out when it closes. */
function AddPlotterView(): ReactElement {
  const candidates = portCandidates(samplePorts, sampleDrivers, []);
  const [wizard, setWizard] = useState<WizardStep | null>(() => openWizard(candidates, null, samplePorts));
  const [added, setAdded] = useState<Array<[string, Destination]>>([]);
  return (
    <div className="dlg" style={{ margin: "16px auto" }}>
      <div className="dlg__title">{translate("Cutting devices")}</div>
      <div className="dlg__body">
        {wizard === null ? (
          <p className="fields__note" data-testid="view-added">
            {JSON.stringify(added)}
          </p>
        ) : (
          <AddMachinePanel
            wizard={wizard}
            setWizard={setWizard}
            candidates={candidates}
            drivers={sampleDrivers}
            install={(driverId, destination) => setAdded((list) => [...list, [driverId, destination]])}
          />
        )}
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

function SetUpStepsView(): ReactElement {
  return (
    <div className="dlg" style={{ margin: "16px auto" }}>
      <div className="dlg__title">{translate("Cutting devices")}</div>
      <div className="dlg__body">
        <SetUpSteps example="Graphtec CE6000" />
      </div>
    </div>
  );
}

/** A serial machine and one on a queue that writes to a file, the serial one active. */
function seedPageMachines(): null {
  machinesStore.setState({
    machines: [
      {
        id: "m-serial",
        name: "",
        driverId: "teneth-tn720",
        destination: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: "/dev/ttyUSB0", baud: 19200 },
        condition: null,
        overcutIn: 0.25 / 25.4,
        proven: null,
      },
      {
        id: "m-file",
        name: "Graphtec в цеху",
        driverId: "graphtec-ce6000",
        destination: { kind: "queue", queue: "PDF", detail: "file:///var/spool/cups-pdf/out.pdf" },
        condition: 12,
        overcutIn: 0,
        proven: "legacy",
      },
    ],
    activeId: "m-serial",
  });
  return null;
}

/** The Cutting devices dialog over the page's hook, with a serial machine and one on a queue that writes to a file. */
function DevicesView(): ReactElement {
  const [open, setOpen] = useState(true);
  const [report, setReport] = useState<string | null>(null);
  useState(seedPageMachines);
  if (!open) return <p data-testid="view-closed">{report ?? "closed"}</p>;
  return (
    <DevicesDialog
      onClose={() => setOpen(false)}
      onDiagnostics={(text) => {
        setReport(text);
        setOpen(false);
      }}
    />
  );
}

/** A button on the page that opens the Cutting devices dialog, for the keys and the focus around it. */
function DevicesOpenerView(): ReactElement {
  const [open, setOpen] = useState(false);
  useState(seedPageMachines);
  return (
    <>
      <button type="button" className="btn" onClick={() => setOpen(true)} data-testid="open-devices">
        Cutting devices…
      </button>
      {open && <DevicesDialog onClose={() => setOpen(false)} onDiagnostics={() => setOpen(false)} />}
    </>
  );
}

const views: Record<string, () => ReactElement> = {
  devices: () => <DevicesView />,
  "devices-opener": () => <DevicesOpenerView />,
  "add-plotter": () => <AddPlotterView />,
  "setup-steps": () => <SetUpStepsView />,
  "cut-preview": () => <CutPreviewView />,
  "cut-problem": () => <CutProblemView failed={false} />,
  "cut-problem-failed": () => <CutProblemView failed />,
  calibrate: () => <CalibrateView />,
  "driver-import": () => <DriverImportView />,
  plot: () => <PlotView blocked={false} />,
  "plot-blocked": () => <PlotView blocked={true} />,
  "plot-sent": () => <PlotView blocked={false} sending />,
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
