// The shop's list of blanks: shared by every open document and kept from one
// start of the program to the next. One blank is active; nesting, cutting and
// the film checks act on that one.
import { create } from "zustand";
import { localStore } from "../../foundation/storage";
import {
  defaultOrigin,
  isOrigin,
  orientationOf,
  shortenOldLabel,
  stackedAtYIn,
  type MaterialBlank,
  type NewBlank,
} from "./materialBlank";

export const blanksStorageKey = "zeft.blanks.v1";
/** Where earlier versions kept their one blank. */
export const oldBlankStorageKey = "zeft.blank.v1";

export interface StoredBlanks {
  blanks: MaterialBlank[];
  activeId: string | null;
}

// ---- ids --------------------------------------------------------------------

let madeSinceStart = 0;

/** "sheet-<n>-<ms>": n counts the blanks made since the program started and moves on past ids already in use. */
export function newBlankId(taken: Iterable<string>, now: number = Date.now()): string {
  const used = new Set(taken);
  const ms = Math.floor(now);
  let id: string;
  do {
    madeSinceStart += 1;
    id = `sheet-${madeSinceStart}-${ms}`;
  } while (used.has(id));
  return id;
}

// ---- reading ------------------------------------------------------------------

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** One stored blank, checked; null when it has no positive size. `below` are the blanks read before it. */
function readBlank(raw: unknown, below: readonly MaterialBlank[], defaultAtYIn: number | null, taken: Set<string>): MaterialBlank | null {
  if (raw === null || typeof raw !== "object" || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const widthIn = r.widthIn;
  const heightIn = r.heightIn;
  if (!finite(widthIn) || !finite(heightIn) || widthIn <= 0 || heightIn <= 0) return null;
  let id = typeof r.id === "string" && r.id !== "" && !taken.has(r.id) ? r.id : null;
  if (id === null) id = newBlankId([...taken, ...below.map((b) => b.id)]);
  taken.add(id);
  const atYIn = finite(r.atYIn) ? r.atYIn : (defaultAtYIn ?? stackedAtYIn(below));
  return {
    id,
    atYIn,
    widthIn,
    heightIn,
    origin: isOrigin(r.origin) ? r.origin : defaultOrigin,
    material: typeof r.material === "string" ? shortenOldLabel(r.material) : "",
    materialRollId: typeof r.materialRollId === "string" ? r.materialRollId : null,
    thicknessIn: finite(r.thicknessIn) ? r.thicknessIn : null,
    orientation: orientationOf(widthIn, heightIn),
  };
}

function parse(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/**
 * Reads the stored list: `zeft.blanks.v1` blank by blank, else the one blank
 * of `zeft.blank.v1`, else nothing. Storage that cannot be read gives no blanks.
 */
export function readStoredBlanks(storage: Pick<Storage, "getItem"> | null = localStore()): StoredBlanks {
  const none: StoredBlanks = { blanks: [], activeId: null };
  if (!storage) return none;
  let text: string | null;
  let oldText: string | null = null;
  try {
    text = storage.getItem(blanksStorageKey);
    if (text === null) oldText = storage.getItem(oldBlankStorageKey);
  } catch {
    return none;
  }
  const taken = new Set<string>();
  if (text !== null) {
    const stored = parse(text);
    if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return none;
    const { blanks: list, activeId } = stored as { blanks?: unknown; activeId?: unknown };
    const blanks: MaterialBlank[] = [];
    for (const raw of Array.isArray(list) ? list : []) {
      const blank = readBlank(raw, blanks, null, taken);
      if (blank) blanks.push(blank);
    }
    const active = typeof activeId === "string" && blanks.some((b) => b.id === activeId) ? activeId : (blanks[0]?.id ?? null);
    return { blanks, activeId: active };
  }
  const blank = readBlank(parse(oldText), [], 0, taken);
  return blank ? { blanks: [blank], activeId: blank.id } : none;
}

/** Writes the list; an empty list removes the key. The older key is dropped once the list has been written. */
export function writeStoredBlanks(value: StoredBlanks, storage: Pick<Storage, "setItem" | "removeItem"> | null = localStore()): void {
  if (!storage) return;
  try {
    if (value.blanks.length === 0) storage.removeItem(blanksStorageKey);
    else storage.setItem(blanksStorageKey, JSON.stringify({ blanks: value.blanks, activeId: value.activeId }));
    storage.removeItem(oldBlankStorageKey);
  } catch {
    // The list still holds for as long as the window lives.
  }
}

// ---- the store ----------------------------------------------------------------

export interface BlanksState extends StoredBlanks {
  active(): MaterialBlank | null;
  /** Adds a blank (stacked below the others unless it says where) and makes it active; answers its id. */
  add(blank: NewBlank): string;
  update(id: string, changes: Partial<Omit<MaterialBlank, "id" | "orientation">>): void;
  /** Removes a blank; when it was the active one, the first remaining becomes active. */
  remove(id: string): void;
  /** Ignored for an unknown id. */
  setActive(id: string): void;
  clear(): void;
  /** Reads the stored list again (a test or a second window's change). */
  reload(): void;
}

export const blanksStore = create<BlanksState>()((set, get) => {
  const commit = (next: StoredBlanks) => {
    writeStoredBlanks(next);
    set({ blanks: next.blanks, activeId: next.activeId });
  };
  return {
    ...readStoredBlanks(),
    active() {
      const { blanks, activeId } = get();
      return blanks.find((b) => b.id === activeId) ?? null;
    },
    add(blank) {
      const { blanks } = get();
      const id = newBlankId(blanks.map((b) => b.id));
      const atYIn = finite(blank.atYIn) ? blank.atYIn : stackedAtYIn(blanks);
      const made: MaterialBlank = {
        id,
        atYIn,
        widthIn: blank.widthIn,
        heightIn: blank.heightIn,
        origin: isOrigin(blank.origin) ? blank.origin : defaultOrigin,
        material: blank.material,
        materialRollId: blank.materialRollId,
        thicknessIn: blank.thicknessIn,
        orientation: orientationOf(blank.widthIn, blank.heightIn),
      };
      commit({ blanks: [...blanks, made], activeId: id });
      return id;
    },
    update(id, changes) {
      const { blanks, activeId } = get();
      if (!blanks.some((b) => b.id === id)) return;
      const next = blanks.map((b) => {
        if (b.id !== id) return b;
        const merged = { ...b, ...changes, id: b.id };
        return { ...merged, orientation: orientationOf(merged.widthIn, merged.heightIn) };
      });
      commit({ blanks: next, activeId });
    },
    remove(id) {
      const { blanks, activeId } = get();
      if (!blanks.some((b) => b.id === id)) return;
      const next = blanks.filter((b) => b.id !== id);
      commit({ blanks: next, activeId: activeId === id || activeId === null ? (next[0]?.id ?? null) : activeId });
    },
    setActive(id) {
      const { blanks } = get();
      if (!blanks.some((b) => b.id === id)) return;
      commit({ blanks, activeId: id });
    },
    clear() {
      commit({ blanks: [], activeId: null });
    },
    reload() {
      set(readStoredBlanks());
    },
  };
});
