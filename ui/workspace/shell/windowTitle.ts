// The window title: the program's name, the open tool strip while one is open
// on a document, and what the active tab shows.
import { productName } from "../../foundation/product";
import { translate } from "../../foundation/translate";
import type { DocTab } from "../../service/documents/docTabs";
import type { StripValues } from "../../editor/strips/stripValues";
import { toolStripDefs, type ToolStripId } from "../../editor/strips/toolStripDefs";

export interface OpenStrip {
  id: ToolStripId;
  values: StripValues;
}

/** The strip's name in the title: the outline strip set to shrink is "Inline". */
export function stripTitle(strip: OpenStrip): string {
  if (strip.id === "outline" && strip.values.dir === "in") return translate("Inline");
  return translate(toolStripDefs[strip.id].title);
}

/** What the title says about the tab. */
function tabPart(tab: DocTab | null): string {
  if (tab === null) return translate("no document");
  switch (tab.kind) {
    case "home":
      return translate("Home");
    case "picker":
      return translate("new tab — choose a vehicle");
    case "document":
      return `${tab.title}.svg${tab.dirty ? " *" : ""}`;
  }
}

/** "ZEFT Software[ -[<strip>]] — <tab>". */
export function windowTitle(tab: DocTab | null, strip: OpenStrip | null): string {
  const stripPart = strip !== null && tab?.kind === "document" ? ` -[${stripTitle(strip)}]` : "";
  return `${productName}${stripPart} — ${tabPart(tab)}`;
}
