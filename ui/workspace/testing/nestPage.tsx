// The nesting test page (tests only, never in the shipped bundle): one editor
// canvas attached to the shell's store the way a document tab is, with the
// shell following the machine's across datum and handing the settings to the
// engine. The test puts its `__plot` and `__nest` hooks and the stored machine
// in place before the page loads; `__nestAll()` runs Auto Nest on every part.
import "../../foundation/style.css";
import "../../foundation/theme";
import { EditorEngine } from "../../editor/engine/EditorEngine";
import { loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { followAcrossDatum } from "../shell/acrossDatum";
import { followEngineSettings, giveEngineSettings } from "../shell/engineSettings";
import { workspaceStore } from "../shell/workspaceStore";

const page = window as unknown as Record<string, unknown>;
const upi = 96;

/** Four parts drawn on the lower half of a 30 in × 24 in blank. */
const rect = (id: string, x: number, y: number, w: number, h: number) =>
  `<path id="${id}" d="M${x * upi} ${y * upi}h${w * upi}v${h * upi}h${-w * upi}z" stroke="#000000" fill="none"/>`;
const drawing =
  `<svg xmlns="http://www.w3.org/2000/svg" data-zeft-units-per-inch="${upi}">` +
  rect("hood", 2, 14, 8, 6) +
  rect("roof", 12, 16, 6, 5) +
  rect("door", 20, 12, 4, 8) +
  rect("mirror", 26, 18, 2, 2) +
  `</svg>`;

async function start(): Promise<void> {
  const root = document.getElementById("root")!;
  root.style.cssText = "position:fixed;inset:0;display:flex;flex-direction:column";
  const status = document.createElement("div");
  status.id = "status";
  status.style.cssText = "padding:6px 10px;font:14px sans-serif;background:var(--panel, #222);color:var(--text, #eee)";
  const canvas = document.createElement("canvas");
  canvas.style.cssText = "flex:1;width:100%;min-height:0";
  root.append(status, canvas);
  await loadGeometryEngine();
  const engine = new EditorEngine(canvas, { onStatus: (text) => (status.textContent = text) });
  const box = canvas.getBoundingClientRect();
  engine.resize(Math.round(box.width), Math.round(box.height));
  await engine.open(drawing);
  followEngineSettings();
  followAcrossDatum();
  giveEngineSettings(engine);
  workspaceStore.getState().attachEngine("doc", engine);
  engine.setBlanks(
    [{ id: "film", atYIn: 0, widthIn: 30, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }],
    "film",
  );
  engine.fitBlank();
  page.__datum = () => engine.acrossDatum;
  page.__nestAll = async () => {
    engine.selectAll();
    const done = await engine.autoNest({ clearanceIn: 0.25 });
    engine.setSelection([]);
    return done;
  };
  page.__partsIn = () =>
    engine.items().map((item) => ({ top: item.bounds.top / upi, bottom: item.bounds.bottom / upi, left: item.bounds.left / upi }));
  document.body.dataset.view = new URLSearchParams(location.search).get("view") ?? "nest";
}

void start().catch((error: unknown) => {
  document.getElementById("root")!.textContent = String(error);
  document.body.dataset.view = "failed";
});
