// Which buttons stand on the workspace bar and the tool palette, kept for this
// device. Older stored layouts are brought forward step by step when read.
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "../../foundation/storage";
import { isCatalogued } from "./toolbar";

export const barsStorageKey = "zeft.bars.v1";
export const barsVersion = 9;
export const barSeparator = "---";

export type BarId = "workspace" | "palette";
export const barIds: readonly BarId[] = ["workspace", "palette"];

export const defaultBars: Readonly<Record<BarId, readonly string[]>> = {
  workspace: [
    "save", "save-as", "open", "---",
    "back", "forward", "duplicate", "---",
    "edge-wrap", "basic-weld", "outline", "corner-rounding", "---",
    "combine-paths", "break-apart", "---",
    "horizontal-mirror", "vertical-mirror", "rotate-minus-90", "rotate-90", "---",
    "auto-nest", "group-nest", "clear-nest",
  ],
  palette: [
    "select-tool", "pan", "---",
    "node-editing", "slice-tool", "measurement", "resize-tool", "text-tool", "pen", "---",
    "shape-tool", "---",
    "zoom-in", "zoom-out", "zoom-to-selected-object", "show-grid",
  ],
};

export type Bars = Record<BarId, string[]>;

function defaults(): Bars {
  return { workspace: [...defaultBars.workspace], palette: [...defaultBars.palette] };
}

function insertAfter(bar: string[], anchor: string, id: string): void {
  const at = bar.indexOf(anchor);
  if (at >= 0) bar.splice(at + 1, 0, id);
}

function migrate(bars: Bars, version: number): Bars {
  if (version < 4) bars = defaults();
  const onNeither = (id: string) => !bars.workspace.includes(id) && !bars.palette.includes(id);
  if (version < 7 && onNeither("resize-tool")) insertAfter(bars.palette, "measurement", "resize-tool");
  if (version < 8) {
    for (const id of barIds) {
      const bar = bars[id].map((x) => (x === "use-guides" ? "show-grid" : x === "corner-rounding" ? "outline" : x));
      insertAfter(bar, "outline", "corner-rounding");
      bars[id] = bar;
    }
  }
  if (version < 9 && onNeither("pen")) insertAfter(bars.palette, "text-tool", "pen");
  return bars;
}

/** Drops unknown ids and second copies of a button, then separators at the ends or doubled. */
export function cleanBar(bar: readonly unknown[]): string[] {
  const seen = new Set<string>();
  const known: string[] = [];
  for (const id of bar) {
    if (id === barSeparator) known.push(id);
    else if (isCatalogued(id) && !seen.has(id)) {
      seen.add(id);
      known.push(id);
    }
  }
  const out: string[] = [];
  for (const id of known) {
    if (id === barSeparator && (out.length === 0 || out[out.length - 1] === barSeparator)) continue;
    out.push(id);
  }
  while (out[out.length - 1] === barSeparator) out.pop();
  return out;
}

/** The stored layout brought to the current version and cleaned; the defaults when nothing readable is stored. */
export function readBars(): Bars {
  const stored = readStoredObject(barsStorageKey);
  if (stored === null) return defaults();
  const start = defaults();
  const bars: Bars = {
    workspace: Array.isArray(stored.workspace) ? [...(stored.workspace as string[])] : start.workspace,
    palette: Array.isArray(stored.palette) ? [...(stored.palette as string[])] : start.palette,
  };
  const raw = stored.version;
  const version = raw === undefined ? 1 : typeof raw === "number" && Number.isFinite(raw) ? raw : 1;
  const moved = version >= barsVersion ? bars : migrate(bars, version);
  return { workspace: cleanBar(moved.workspace), palette: cleanBar(moved.palette) };
}

function write(bars: Bars): void {
  writeStoredObject(barsStorageKey, { version: barsVersion, workspace: bars.workspace, palette: bars.palette });
}

interface ToolbarLayoutState {
  bars: Bars;
  add(bar: BarId, id: string, after: number): void;
  remove(bar: BarId, index: number): void;
  move(bar: BarId, index: number, step: number): void;
  reset(bar: BarId): void;
  reload(): void;
}

function loadAndWriteBack(): Bars {
  const bars = readBars();
  write(bars);
  return bars;
}

export const toolbarLayout = create<ToolbarLayoutState>()((set, get) => {
  const change = (bar: BarId, next: string[]) => {
    const bars = { ...get().bars, [bar]: next };
    write(bars);
    set({ bars });
  };
  return {
    bars: loadAndWriteBack(),
    add(bar, id, after) {
      const list = get().bars[bar];
      if (id !== barSeparator && (!isCatalogued(id) || list.includes(id))) return;
      const at = Math.max(0, Math.min(list.length, Math.trunc(after) + 1));
      change(bar, [...list.slice(0, at), id, ...list.slice(at)]);
    },
    remove(bar, index) {
      const list = get().bars[bar];
      if (!Number.isInteger(index) || index < 0 || index >= list.length) return;
      change(bar, list.filter((_, i) => i !== index));
    },
    move(bar, index, step) {
      const list = [...get().bars[bar]];
      const to = index + step;
      if (!Number.isInteger(index) || !Number.isInteger(to) || index < 0 || index >= list.length || to < 0 || to >= list.length)
        return;
      [list[index], list[to]] = [list[to]!, list[index]!];
      change(bar, list);
    },
    reset(bar) {
      change(bar, [...defaultBars[bar]]);
    },
    reload() {
      set({ bars: loadAndWriteBack() });
    },
  };
});
