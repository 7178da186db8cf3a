// The workspace's one command dispatcher: a command id becomes a dialog, a
// preference, a tool strip or a call on the active tab's engine.
import { commandLabel } from "../../foundation/commandLabels";
import { notify, reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import "../commands/menus";
import { registeredCommand } from "./commandRegistry";
import { currentEngine } from "./workspaceStore";

/** "<label> — no document open.", the label translated. */
export function noDocumentText(label: string): string {
  return translate(label) + translate(" — no document open.");
}

/** "<label> — not built yet.", the label translated. */
export function notBuiltText(label: string): string {
  return translate(label) + translate(" — not built yet.");
}

async function runRow(id: string, run: () => unknown): Promise<void> {
  try {
    await run();
  } catch (thrown) {
    reportFailure(thrown, commandLabel(id));
  }
}

/** Runs command `id`; refusals are warnings, failures are reported under the command's label. */
export async function runCommand(id: string): Promise<void> {
  const row = registeredCommand(id);
  if (row && !row.needsDocument) return runRow(id, row.run);
  const engine = currentEngine();
  if (!engine) {
    notify(noDocumentText(commandLabel(id)), "warn");
    return;
  }
  if (row) return runRow(id, row.run);
  notify(notBuiltText(commandLabel(id)), "warn");
}
