// The user's own key bindings, kept for this device. A chord belongs to at most
// one command; each command keeps its chords in the order they were bound.
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "../../foundation/storage";
import { isReservedChord } from "./chords";
import { isBindable } from "./menus";

export const shortcutsStorageKey = "zeft.keys.v1";

export type Bindings = Readonly<Record<string, readonly string[]>>;

interface ShortcutState {
  bindings: Bindings;
  /** null when bound (or nothing changed), "reserved", or the command that lost the chord. */
  bind(command: string, chord: string): string | null;
  unbind(command: string, chord: string): void;
  clear(): void;
  commandFor(chord: string): string | null;
  chordsFor(command: string): readonly string[];
  /** Reads the stored bindings again (another window may have changed them). */
  reload(): void;
}

/** The stored bindings, cleaned: unknown commands, non-lists and empty chords go. */
export function readBindings(): Record<string, string[]> {
  const stored = readStoredObject(shortcutsStorageKey);
  if (stored === null || stored.version !== 1) return {};
  const raw = stored.bindings;
  if (raw === null || typeof raw !== "object" || Array.isArray(raw)) return {};
  const out: Record<string, string[]> = {};
  for (const [command, chords] of Object.entries(raw as Record<string, unknown>)) {
    if (!isBindable(command) || !Array.isArray(chords)) continue;
    const kept = chords.filter((c): c is string => typeof c === "string" && c !== "");
    if (kept.length > 0) out[command] = kept;
  }
  return out;
}

function write(bindings: Bindings): void {
  writeStoredObject(shortcutsStorageKey, { version: 1, bindings });
}

export const shortcutStore = create<ShortcutState>()((set, get) => ({
  bindings: readBindings(),
  bind(command, chord) {
    if (!isBindable(command) || typeof chord !== "string" || chord === "") return null;
    if (isReservedChord(chord)) return "reserved";
    let lost: string | null = null;
    const next: Record<string, string[]> = {};
    for (const [id, chords] of Object.entries(get().bindings)) {
      const kept = chords.filter((c) => c !== chord);
      if (kept.length !== chords.length && id !== command && lost === null) lost = id;
      if (kept.length > 0) next[id] = kept;
    }
    next[command] = [...(next[command] ?? []), chord];
    write(next);
    set({ bindings: next });
    return lost;
  },
  unbind(command, chord) {
    const chords = get().bindings[command];
    if (!chords || !chords.includes(chord)) return;
    const next: Record<string, readonly string[]> = { ...get().bindings };
    const kept = chords.filter((c) => c !== chord);
    if (kept.length > 0) next[command] = kept;
    else delete next[command];
    write(next);
    set({ bindings: next });
  },
  clear() {
    write({});
    set({ bindings: {} });
  },
  commandFor(chord) {
    for (const [id, chords] of Object.entries(get().bindings)) if (chords.includes(chord)) return id;
    return null;
  },
  chordsFor(command) {
    return get().bindings[command] ?? [];
  },
  reload() {
    set({ bindings: readBindings() });
  },
}));
