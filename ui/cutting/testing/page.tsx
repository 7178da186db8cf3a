// The cutting test page (tests only, never in the shipped bundle): shows the
// one view named by `?view=` over the `__plot` hook. A test may put its own
// hook in place before the page loads; otherwise the page answers with a
// small one of its own. React views are in `views` below; plain views that
// mount into the root themselves are in ./views.ts.
import { StrictMode, useEffect, useState, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import "../../foundation/style.css";
import "../../foundation/theme";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { CalibrateDialog } from "../calibrate/CalibrateDialog";
import { DriverFileImport } from "../drivers/DriverFileImport";
import type { Machine } from "../machines/machine";
import { CutPreview } from "../preview/CutPreview";
import { pageClock, type Clock, type PreviewContour } from "../preview/cutOrder";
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

const views: Record<string, () => ReactElement> = {
  "cut-preview": () => <CutPreviewView />,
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
