// The canvas test page (tests only, never in the shipped bundle): one
// EditorCanvas on a small fixture kit, or on a tab whose pattern is missing,
// broken or absent, or a stack of tool strips, or the kit with File → Place
// Photo for Tracing and the Trace Photo strip, chosen by `?view=`. The engine is left on `window.__engine`
// for the browser test; the theme and interface size come from storage. The
// editor benchmark opens `bench` (a seeded car kit, its size named in
// `window.__benchKit`) and `bench-svg` (a bare host for a plain <svg>), and
// drives them through `window.__bench`.
import { StrictMode, useEffect, useState, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import "../../foundation/style.css";
import { themeStore } from "../../foundation/theme";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { EditorCanvas } from "../components/EditorCanvas";
import { ToolStrip, useToolStripValues } from "../components/ToolStrip";
import { AutoNestPanel } from "../components/AutoNestPanel";
import { MaterialBlanksDialog } from "../components/MaterialBlanksDialog";
import { blanksStore } from "../blanks/blanksStore";
import type { ToolStripId } from "../strips/toolStripDefs";
import type { EditorEngine } from "../engine/EditorEngine";
import { stopScan } from "../cut/filmChecks";
import { Toasts } from "../../foundation/Toasts";
import { reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { applyStripChange, applyToolStrip } from "../strips/applyToolStrip";
import { loadTraceImage } from "../trace";
import { benchHooks, kitText, type KitName } from "./editorBenchPage";
import { parseSvgText, takePathValues } from "../document/svgText";

const ns = 'xmlns="http://www.w3.org/2000/svg"';

/** A small kit at 96 units per inch: a hood with a curved front, a mirror cap and a 2 in test square. */
export const fixtureKit =
  `<svg ${ns} width="30in" height="12in" viewBox="0 0 2880 1152" data-zeft-units-per-inch="96"><g id="doc">` +
  `<path id="hood" d="M96 192C480 96 1056 96 1440 192L1392 864C1008 912 528 912 144 864Z" stroke="#000000" fill="none"` +
  ` data-paper-data='{"zeft.partName":"Hood"}'/>` +
  `<path id="mirror" d="M1680 288C1680 180 1968 180 1968 288C1968 396 1680 396 1680 288Z" stroke="#000000" fill="none"` +
  ` data-paper-data='{"zeft.partName":"Mirror cap"}'/>` +
  `<path id="square" d="M1728 576h192v192h-192z" stroke="#000000" fill="none" data-paper-data='{"zeft.partName":"Test square"}'/>` +
  `</g></svg>`;

function entry(id: string, load: () => Promise<string>): CatalogueEntry {
  return {
    id,
    library: "Test kits",
    partNumber: null,
    make: "Test",
    model: "Coupe",
    subModel: null,
    trim: null,
    series: null,
    mapPath: null,
    photoPath: null,
    yearStart: 2024,
    yearEnd: null,
    area: "Exterior",
    widthIn: null,
    difficulty: null,
    description: "",
    sourceFile: "",
    remote: false,
    title: "Test coupe — hood and mirrors",
    ownFile: false,
    putAway: false,
    versionId: null,
    forkedFrom: null,
    load,
  };
}

patternCatalogue.set("test-kit", entry("test-kit", async () => fixtureKit));
patternCatalogue.set(
  "broken-kit",
  entry("broken-kit", async () => {
    throw new Error("The stored file could not be read (HTTP 404)");
  }),
);

// A file of its own with nothing drawable in it: the tab names the file, not the pattern server.
patternCatalogue.set(
  "empty-file",
  entry("empty-file", async () => '<svg xmlns="http://www.w3.org/2000/svg" width="10in" height="10in" viewBox="0 0 10 10"></svg>'),
);

patternCatalogue.set(
  "bench-kit",
  entry("bench-kit", async () => kitText((window as unknown as { __benchKit?: KitName }).__benchKit ?? "small")),
);
(window as unknown as { __bench: typeof benchHooks }).__bench = benchHooks;
// The pattern reader's XML parsing, checked against the browser's own parser.
(window as unknown as { __svgText: unknown }).__svgText = { parseSvgText, takePathValues };

const patterns: Record<string, string | null> = {
  canvas: "test-kit",
  broken: "broken-kit",
  unknown: "no-such-kit",
  "empty-tab": null,
  "empty-file": "empty-file",
  bench: "bench-kit",
};

/** File → Place Photo for Tracing and Remove Tracing Photo, and the Trace Photo strip as the shell runs them. */
function TraceControls({ engine }: { engine: EditorEngine | null }): ReactElement {
  const [values, setValue] = useToolStripValues("trace");
  const [applied, setApplied] = useState(0);
  const [input, setInput] = useState<HTMLInputElement | null>(null);
  const change = (key: string, value: string) => {
    setValue(key, value);
    void applyStripChange(engine, "trace", key, { ...values, [key]: value });
  };
  const place = async (file: File | undefined) => {
    if (!file || !engine) return;
    try {
      const image = await loadTraceImage(file);
      const threshold = engine.placeTracePhoto(image);
      setValue("threshold", String(threshold));
    } catch (e) {
      reportFailure(e, "Place Photo for Tracing");
    }
  };
  return (
    <div data-testid="trace-controls" data-applied={applied}>
      <div style={{ display: "flex", gap: 6, padding: "4px 6px" }}>
        <input
          ref={setInput}
          type="file"
          hidden
          data-testid="place-photo-input"
          accept=".jpg,.jpeg,.png,image/jpeg,image/png"
          onChange={(e) => {
            void place(e.target.files?.[0]);
            e.target.value = "";
          }}
        />
        <button type="button" className="btn" data-testid="place-photo" onClick={() => input?.click()}>
          {translate("Place Photo for Tracing…")}
        </button>
        <button type="button" className="btn" data-testid="remove-photo" onClick={() => engine?.clearTracePhoto()}>
          {translate("Remove Tracing Photo")}
        </button>
      </div>
      <ToolStrip
        id="trace"
        values={values}
        onChange={change}
        onApply={() => void applyToolStrip(engine, "trace", values).then(() => setApplied((n) => n + 1))}
        onClose={() => {}}
        selected={0}
        busy={false}
      />
    </div>
  );
}

function CanvasView({
  patternId,
  nestPanel = false,
  blanksDialog = false,
  trace = false,
}: {
  patternId: string | null;
  nestPanel?: boolean;
  blanksDialog?: boolean;
  trace?: boolean;
}): ReactElement {
  const resolved = themeStore((s) => s.resolved);
  const ink = themeStore((s) => s.ink);
  const scale = uiSizeStore((s) => s.scale);
  const [engine, setEngine] = useState<EditorEngine | null>(null);
  const [status, setStatus] = useState("");
  useEffect(() => {
    engine?.setTheme(resolved, ink);
  }, [engine, resolved, ink]);
  useEffect(() => {
    (window as unknown as { __engine: EditorEngine | null }).__engine = engine;
    // For tests that compare frames: the film checks' quiet scan paints its
    // marks whenever it ends, which may fall between a frame and its comparison.
    (window as unknown as { __holdFilmChecks: () => void }).__holdFilmChecks = () => {
      if (!engine) return;
      engine.restartOverlapScan = () => {};
      stopScan(engine);
    };
    if (engine && nestPanel) {
      engine.setBlanks([{ id: "b", atYIn: 0, widthIn: 60, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }], "b");
    }
    if (engine && blanksDialog) {
      // A blank cut from a 60 in roll preset, as the Material Blanks dialog makes it.
      const store = blanksStore.getState();
      store.clear();
      const id = store.add({ widthIn: 60, heightIn: 24, origin: 0, material: "60 in roll", materialRollId: null, thicknessIn: 0.008 });
      engine.setBlanks(blanksStore.getState().blanks, id);
      setBlankReady(true);
    }
  }, [engine, nestPanel, blanksDialog]);
  const [panelOpen, setPanelOpen] = useState(true);
  // The dialog opens on a blank that is already there, as it does in the program.
  const [blankReady, setBlankReady] = useState(false);
  return (
    <div style={{ ...uiScaleStyle(scale), height: "100%", display: "grid", gridTemplateRows: trace ? "auto minmax(0, 1fr) auto" : "minmax(0, 1fr) auto" }}>
      {trace && <TraceControls engine={engine} />}
      {/* The canvas sits in the grid area the editor shell gives it. */}
      <div style={{ display: "grid", gridTemplateAreas: '"canvas"', gridTemplateRows: "minmax(0, 1fr)", gridTemplateColumns: "minmax(0, 1fr)", minHeight: 0 }}>
        <EditorCanvas patternId={patternId} onEngine={setEngine} onStatus={setStatus} />
      </div>
      {nestPanel && panelOpen && <AutoNestPanel engine={engine} selected={2} onClose={() => setPanelOpen(false)} />}
      {blanksDialog && engine && blankReady && panelOpen && <MaterialBlanksDialog engine={engine} files={null} onClose={() => setPanelOpen(false)} />}
      {/* One line of text fills the line exactly, so the canvas keeps its size when the first text comes. */}
      <div data-testid="page-status" style={{ padding: "2px 8px", fontSize: `${12 * scale}px`, boxSizing: "border-box", lineHeight: `${18 * scale - 4}px`, minHeight: `${18 * scale}px` }}>
        {status}
      </div>
      {trace && <Toasts />}
    </div>
  );
}

function StripRow({ id, selected, busy, nodePicks }: { id: ToolStripId; selected: number; busy?: boolean; nodePicks?: number }): ReactElement {
  const [values, setValue] = useToolStripValues(id);
  const [applied, setApplied] = useState(0);
  return (
    <div data-testid={`strip-${id}`} data-applied={applied}>
      <ToolStrip
        id={id}
        values={values}
        onChange={setValue}
        onApply={() => setApplied((n) => n + 1)}
        onClose={() => {}}
        selected={selected}
        busy={busy ?? false}
        nodePicks={nodePicks ?? 0}
      />
    </div>
  );
}

/** Strips as the shell shows them under the toolbar, in their different states. */
function StripsView(): ReactElement {
  const scale = uiSizeStore((s) => s.scale);
  return (
    <div style={{ ...uiScaleStyle(scale), display: "flex", flexDirection: "column", gap: 6, padding: 6 }}>
      <StripRow id="overlap" selected={0} />
      <StripRow id="outline" selected={0} />
      <StripRow id="roundCorner" selected={1} busy />
      <StripRow id="weed" selected={2} />
      <StripRow id="array" selected={1} />
      <StripRow id="text" selected={0} />
      <StripRow id="node" selected={1} nodePicks={0} />
      <StripRow id="slice" selected={1} />
      <StripRow id="convertPolyarc" selected={1} />
      <StripRow id="trace" selected={0} />
      <StripRow id="reduceNodes" selected={1} />
    </div>
  );
}

function Page({ view }: { view: string }): ReactElement {
  useEffect(() => {
    document.body.dataset.view = view;
  }, [view]);
  if (view === "strips") return <StripsView />;
  if (view === "nest-panel") return <CanvasView patternId="test-kit" nestPanel />;
  if (view === "blanks") return <CanvasView patternId="test-kit" blanksDialog />;
  if (view === "trace") return <CanvasView patternId="test-kit" trace />;
  if (view === "bench-svg") return <div data-testid="bench-svg" />;
  if (!(view in patterns)) return <p>no view {view}</p>;
  return <CanvasView patternId={patterns[view] ?? null} />;
}

const view = new URLSearchParams(location.search).get("view") ?? "canvas";
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page view={view} />
  </StrictMode>,
);
