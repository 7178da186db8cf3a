import { create } from "zustand";

/**
 * The dialog frames open now, the newest last. The newest sits on top of the window,
 * above the page and every other dialog, so the notices are drawn inside it while
 * any is open: under it they would be dimmed and out of reach.
 */
export const dialogStack = create<{ open: readonly number[] }>(() => ({ open: [] }));

let nextId = 1;

/** Enters a frame into the stack; the returned function takes it out. */
export function enterDialog(): { id: number; leave: () => void } {
  const id = nextId++;
  dialogStack.setState((s) => ({ open: [...s.open, id] }));
  return { id, leave: () => dialogStack.setState((s) => ({ open: s.open.filter((x) => x !== id) })) };
}
