// A stand-in for the desktop shell's bridge object in tests: answers commands
// from a table, records every call, and can play the window's close requests.
import { vi } from "vitest";
import { bridgeGlobalName, closeRequestedEvent } from "../bridge";

export type Answerer = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  calls: Array<[string, Record<string, unknown>]>;
  names(): string[];
  requestClose(): void;
  remove(): void;
}

/** Installs the fake bridge; a command missing from `answers` rejects like an unknown command. */
export function installFakeShell(answers: Record<string, Answerer> = {}): FakeShell {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const invoke = vi.fn(async (name: string, args: Record<string, unknown>) => {
    calls.push([name, args]);
    const answer = answers[name];
    if (!answer) throw `unknown command ${name}`;
    return answer(args);
  });
  (window as unknown as Record<string, unknown>)[bridgeGlobalName] = { invoke };
  return {
    calls,
    names: () => calls.map(([n]) => n),
    requestClose: () => window.dispatchEvent(new CustomEvent(closeRequestedEvent)),
    remove: () => {
      delete (window as unknown as Record<string, unknown>)[bridgeGlobalName];
    },
  };
}

/** Removes the global hooks that tests may have set. */
export function clearHooks(): void {
  for (const name of ["__shell", "__diag", "__vendorPage", "__driverPack", "__win", "__plot", "__nest", "__place", "__trace", bridgeGlobalName]) {
    delete (globalThis as Record<string, unknown>)[name];
  }
}
