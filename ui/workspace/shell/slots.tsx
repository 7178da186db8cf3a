// The places in the editor shell that other workspace modules fill: a module
// registers its component for a slot and the shell renders every component
// registered there, in the order they came. A registration returns its undo.
import type { ComponentType } from "react";
import { create } from "zustand";

/**
 * - `titleBar`: the title bar right of the window title (shop name, update offer, Support, Sign in/out, window buttons);
 * - `footBar`: the whole foot bar (stats on the left, interface size, theme, ink and units on the right);
 * - `colourStrip`: the row above the foot bar, shown while a document is active;
 * - `home`: the Home tab's page;
 * - `hiddenInputs`: always mounted, out of sight (file choosers such as the "import-file" input);
 * - `dialogs`: always mounted beside the frame (dialogs and their hosts).
 */
export type ShellSlot = "titleBar" | "footBar" | "colourStrip" | "home" | "hiddenInputs" | "dialogs";

export interface ShellPart {
  key: string;
  Component: ComponentType;
}

interface ShellSlotsState {
  parts: Readonly<Record<ShellSlot, readonly ShellPart[]>>;
}

const empty = (): Record<ShellSlot, ShellPart[]> => ({
  titleBar: [],
  footBar: [],
  colourStrip: [],
  home: [],
  hiddenInputs: [],
  dialogs: [],
});

export const shellSlotsStore = create<ShellSlotsState>()(() => ({ parts: empty() }));

/** Puts `Component` into `slot`; a second registration under the same key replaces the first in place. */
export function registerShellPart(slot: ShellSlot, key: string, Component: ComponentType): () => void {
  const part: ShellPart = { key, Component };
  const { parts } = shellSlotsStore.getState();
  const list = parts[slot];
  const at = list.findIndex((p) => p.key === key);
  const next = at < 0 ? [...list, part] : list.map((p, i) => (i === at ? part : p));
  shellSlotsStore.setState({ parts: { ...parts, [slot]: next } });
  return () => {
    const now = shellSlotsStore.getState().parts;
    if (!now[slot].includes(part)) return;
    shellSlotsStore.setState({ parts: { ...now, [slot]: now[slot].filter((p) => p !== part) } });
  };
}

/** The parts registered for `slot`. */
export function useShellParts(slot: ShellSlot): readonly ShellPart[] {
  return shellSlotsStore((s) => s.parts[slot]);
}

/** Renders every part of `slot`. */
export function ShellSlotView({ slot }: { slot: ShellSlot }) {
  const parts = useShellParts(slot);
  return (
    <>
      {parts.map(({ key, Component }) => (
        <Component key={key} />
      ))}
    </>
  );
}

/** Tests: every slot empty again. */
export function resetShellSlotsForTests(): void {
  shellSlotsStore.setState({ parts: empty() });
}
