// The workspace's import: the hidden chooser among the shell's hidden inputs,
// and `file.import`, which opens it the same way the pattern library's
// "Import a File…" does: through the window event the chooser listens for.
import { openImportChooser } from "../../shop/library/importChooser";
import { registerCommand } from "../shell/commandRegistry";
import { registerShellPart } from "../shell/slots";
import { ImportFileInput, importInputId } from "./ImportFileInput";

registerShellPart("hiddenInputs", importInputId, ImportFileInput);
registerCommand("file.import", openImportChooser);
