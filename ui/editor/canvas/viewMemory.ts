// The remembered view of each pattern (`zeft.viewMemory.v1`): pattern id →
// {zoom, cx, cy, at}, the centre of the visible rectangle in document units
// and when it was written. A tab that opens the pattern again starts there.
import { readStoredObject, writeStoredObject } from "../../foundation/storage";
import type { ViewState } from "../engine/types";

export const viewMemoryStorageKey = "zeft.viewMemory.v1";
/** Patterns remembered at most; a write beyond it drops the oldest `at` first. */
export const viewMemoryCap = 200;
/** A view is written this long after its last change, ms. */
export const viewMemoryDelayMs = 400;

export interface RememberedView {
  zoom: number;
  cx: number;
  cy: number;
  /** Milliseconds since the epoch when it was written. */
  at: number;
}

function isRememberedView(value: unknown): value is RememberedView {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  const finite = (n: unknown) => typeof n === "number" && Number.isFinite(n);
  return finite(v.zoom) && (v.zoom as number) > 0 && finite(v.cx) && finite(v.cy);
}

/** Every usable entry; an entry without a finite zoom above 0, cx and cy is left out. */
export function readViewMemory(): Map<string, RememberedView> {
  const stored = readStoredObject(viewMemoryStorageKey) ?? {};
  const out = new Map<string, RememberedView>();
  for (const [id, value] of Object.entries(stored)) {
    if (!isRememberedView(value)) continue;
    const at = typeof value.at === "number" && Number.isFinite(value.at) ? value.at : 0;
    out.set(id, { zoom: value.zoom, cx: value.cx, cy: value.cy, at });
  }
  return out;
}

/** The remembered view of one pattern, or null. */
export function rememberedView(patternId: string): RememberedView | null {
  return readViewMemory().get(patternId) ?? null;
}

/** Writes one pattern's view; beyond the cap the entries with the oldest `at` go. */
export function rememberView(patternId: string, view: { zoom: number; cx: number; cy: number }, at = Date.now()): void {
  if (!isRememberedView(view)) return;
  const memory = readViewMemory();
  memory.delete(patternId);
  memory.set(patternId, { zoom: view.zoom, cx: view.cx, cy: view.cy, at });
  const entries = [...memory.entries()];
  if (entries.length > viewMemoryCap) {
    const byAge = [...entries].sort((a, b) => a[1].at - b[1].at);
    for (const [id] of byAge.slice(0, entries.length - viewMemoryCap)) memory.delete(id);
  }
  writeStoredObject(viewMemoryStorageKey, Object.fromEntries(memory));
}

/** The zoom and centre of a view as it is remembered. */
export function viewCentre(view: ViewState): { zoom: number; cx: number; cy: number } {
  return { zoom: view.zoom, cx: (view.left + view.right) / 2, cy: (view.top + view.bottom) / 2 };
}

export interface ViewSaver {
  /** A view change: the view is written `viewMemoryDelayMs` after the last one. */
  changed(view: ViewState): void;
  /** Writes a waiting view now (a tab that closes). */
  flush(): void;
  /** Drops a waiting view unwritten. */
  cancel(): void;
}

/** Writes a pattern's view a short while after it stops changing. */
export function viewSaver(patternId: string, delayMs = viewMemoryDelayMs): ViewSaver {
  let pending: { zoom: number; cx: number; cy: number } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const write = () => {
    stop();
    if (pending) rememberView(patternId, pending);
    pending = null;
  };
  return {
    changed(view) {
      pending = viewCentre(view);
      stop();
      timer = setTimeout(write, delayMs);
    },
    flush: write,
    cancel() {
      stop();
      pending = null;
    },
  };
}

