// The words of the unsaved-changes question: how long ago the tab was last
// written, and which version that was.
import { translate } from "../../foundation/translate";

const minute = 60_000;
const hour = 60 * minute;

/** "a moment ago" … "{h} hours ago" for a save at `savedAt` (ISO time), seen at `now`. */
export function whenText(savedAt: string | null, now: number): string {
  const at = savedAt === null ? Number.NaN : Date.parse(savedAt);
  if (!Number.isFinite(at) || at > now) return translate("a moment ago");
  const ago = now - at;
  if (ago < minute) return translate("less than a minute ago");
  if (ago < hour) {
    const n = Math.floor(ago / minute);
    return n === 1 ? translate("1 minute ago") : translate("{n} minutes ago", { n });
  }
  const n = Math.floor(ago / hour);
  return n === 1 ? translate("an hour ago") : translate("{n} hours ago", { n });
}

/** The line about the last save, or about never having saved. */
export function lastWrittenText(savedAt: string | null, versionNumber: number | null, now: number): string {
  if (savedAt === null) return translate("This file has never been saved from this tab, so all of it is lost.");
  const as = versionNumber === null ? "" : translate(" as v{version}", { version: versionNumber });
  return translate("Last written {when}{as} — only what changed after that is lost.", { when: whenText(savedAt, now), as });
}
