// What came of opening each document tab's pattern, for whoever waits on it:
// an import says it succeeded only once its drawing opened in its tab.
import type { PatternOpening } from "../../editor/components/EditorCanvas";

/** A tab's opening, or the tab went before its pattern opened. */
export type TabOpening = PatternOpening | { kind: "closed" };

const waiting = new Map<string, Array<(outcome: TabOpening) => void>>();
let stacks = 0;

/** A tab stack is mounted (its document tabs open their patterns) until the answered function runs. */
export function tabStackMounted(): () => void {
  stacks += 1;
  let gone = false;
  return () => {
    if (gone) return;
    gone = true;
    stacks -= 1;
    // With the last stack gone no tab opens anything any more.
    if (stacks === 0) for (const tabId of [...waiting.keys()]) reportTabOpening(tabId, { kind: "closed" });
  };
}

/** Tells those waiting on `tabId` what came of opening its pattern. */
export function reportTabOpening(tabId: string, outcome: TabOpening): void {
  const waiters = waiting.get(tabId);
  if (waiters === undefined) return;
  waiting.delete(tabId);
  for (const resolve of waiters) resolve(outcome);
}

/**
 * What comes of opening the pattern of the tab `tabId`, opened just now; null
 * at once when no tab stack is mounted, so nothing will open it.
 */
export function whenTabOpened(tabId: string): Promise<TabOpening | null> {
  if (stacks === 0) return Promise.resolve(null);
  return new Promise((resolve) => {
    const waiters = waiting.get(tabId) ?? [];
    waiters.push(resolve);
    waiting.set(tabId, waiters);
  });
}
