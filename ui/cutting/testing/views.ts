// The views of the cutting test page, by name. Each one mounts into the page's
// root what its test asks for, reading its input from a global the test sets
// before the page loads, and leaves what it answers on another global.
import { printNestLayout, type PrintSheet } from "../print";

export type CuttingView = (root: HTMLElement) => void | Promise<void>;

type TestGlobals = {
  /** The sheet the "print" view prints (without its callbacks). */
  __printSheet?: Omit<PrintSheet, "onWarn" | "onProblem">;
  /** What the "print" view answered, and the sentences it was told. */
  __printResult?: { result: unknown; warned: string[]; problems: string[] };
};

const globals = globalThis as typeof globalThis & TestGlobals;

export const cuttingViews: Record<string, CuttingView> = {
  /** Prints `__printSheet` through the real print path. */
  async print(root) {
    const sheet = globals.__printSheet;
    if (sheet === undefined) throw new Error("the print view needs __printSheet");
    const warned: string[] = [];
    const problems: string[] = [];
    const result = await printNestLayout({ ...sheet, onWarn: (s) => warned.push(s), onProblem: (s) => problems.push(s) });
    globals.__printResult = { result, warned, problems };
    root.textContent = `Printed: ${JSON.stringify(result)}`;
  },
};
