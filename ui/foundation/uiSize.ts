// The interface size. Its factor reaches the style sheet as the inline `--k`
// of the editor's root element.
import type { CSSProperties } from "react";
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "./storage";

export type UiSizeId = "small" | "medium" | "large" | "xlarge" | "huge";

export const prefsStorageKey = "zeft.prefs.v1";

export const uiSizes: ReadonlyArray<{ id: UiSizeId; label: string; scale: number }> = [
  { id: "small", label: "Small", scale: 0.85 },
  { id: "medium", label: "Medium", scale: 1 },
  { id: "large", label: "Large", scale: 1.3 },
  { id: "xlarge", label: "Extra Large", scale: 1.65 },
  { id: "huge", label: "Maximum", scale: 2.1 },
];

function sizeIndex(id: unknown): number {
  return uiSizes.findIndex((s) => s.id === id);
}

function scaleOf(id: UiSizeId): number {
  return uiSizes[sizeIndex(id)]?.scale ?? 1;
}

interface UiSizeState {
  uiSize: UiSizeId;
  scale: number;
  setUiSize(id: unknown): void;
  stepUiSize(delta: number): void;
}

function loadUiSize(): UiSizeId {
  const stored = readStoredObject(prefsStorageKey)?.uiSize;
  const i = sizeIndex(stored);
  return i >= 0 ? (uiSizes[i]?.id ?? "medium") : "medium";
}

const initialSize = loadUiSize();

export const uiSizeStore = create<UiSizeState>()((set, get) => ({
  uiSize: initialSize,
  scale: scaleOf(initialSize),
  setUiSize(id) {
    const i = sizeIndex(id);
    const entry = uiSizes[i];
    if (i < 0 || !entry) return;
    writeStoredObject(prefsStorageKey, { uiSize: entry.id });
    set({ uiSize: entry.id, scale: entry.scale });
  },
  stepUiSize(delta) {
    if (!Number.isFinite(delta)) return;
    const i = Math.min(uiSizes.length - 1, Math.max(0, sizeIndex(get().uiSize) + Math.trunc(delta)));
    get().setUiSize(uiSizes[i]?.id);
  },
}));

/** The inline style that carries the size factor on the editor's root element. */
export function uiScaleStyle(scale: number): CSSProperties {
  return { ["--k" as string]: String(scale) } as CSSProperties;
}
