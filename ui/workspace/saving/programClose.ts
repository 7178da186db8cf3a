// The program's close request: held while tabs have unsaved changes, until
// the user says to close anyway.
import { confirmAsk } from "../../foundation/ask";
import { translate } from "../../foundation/translate";
import { guardWindowClose } from "../../foundation/windowMode";
import { docTabsStore } from "../../service/documents/docTabs";
import { tabLabel } from "../shell/TabStrip";

/** The titles of the tabs with unsaved changes, in tab order. */
export function dirtyTitles(): string[] {
  return docTabsStore
    .getState()
    .docs.filter((t) => t.dirty)
    .map(tabLabel);
}

/** Installs the guard (desktop shell only); answers its removal, or null. */
export function guardProgramClose(): Promise<(() => void) | null> {
  return guardWindowClose(dirtyTitles, (titles) =>
    confirmAsk(translate("Unsaved changes in {titles}. Close the program and lose them?", { titles: titles.join(", ") }), translate("Close without saving"), {
      danger: true,
    }),
  );
}
