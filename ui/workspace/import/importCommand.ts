// `file.import` opens the workspace's import chooser, the same way the pattern
// library's "Import a File…" does: through the window event the chooser listens for.
import { openImportChooser } from "../../shop/library/importChooser";
import { registerCommand } from "../shell/commandRegistry";

registerCommand("file.import", openImportChooser);
