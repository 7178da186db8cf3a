// A stand-in engine for the dispatcher's tests: every method call is recorded
// and answers undefined unless the test gives an answer for it.
import type { EditorEngine } from "../../../editor/engine/EditorEngine";
import { docTabsStore } from "../../../service/documents/docTabs";
import { workspaceStore } from "../workspaceStore";

export type Call = [string, ...unknown[]];

export interface EngineDouble {
  engine: EditorEngine;
  calls: Call[];
}

/** A recording engine with a document; `answers` replace members (values or functions). */
export function engineDouble(answers: Record<string, unknown> = {}): EngineDouble {
  const calls: Call[] = [];
  const base: Record<string, unknown> = { content: {}, history: [], sel: new Set(), ...answers };
  const engine = new Proxy(base, {
    get(target, prop) {
      if (typeof prop !== "string") return undefined;
      if (prop === "then") return undefined;
      if (prop in target) {
        const value = target[prop];
        if (typeof value !== "function") return value;
        return (...args: unknown[]) => {
          calls.push([prop, ...args]);
          return (value as (...a: unknown[]) => unknown)(...args);
        };
      }
      return (...args: unknown[]) => {
        calls.push([prop, ...args]);
        return undefined;
      };
    },
  }) as unknown as EditorEngine;
  return { engine, calls };
}

/** Opens a document tab holding `engine` and makes it active. */
export function activate(engine: EditorEngine): string {
  const tab = docTabsStore.getState().openPicker();
  workspaceStore.getState().attachEngine(tab, engine);
  return tab;
}
