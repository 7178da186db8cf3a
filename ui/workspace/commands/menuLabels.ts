// What the menus show for an entry where the workspace words it differently
// from its plain label, and the printed shortcut after the user's bindings.
import { formatGridSize, gridSizesForUnits } from "../../foundation/grid";
import { currentLanguage, translate } from "../../foundation/translate";
import { shortcutStore } from "./shortcutStore";

const gridSizePrefix = "view.gridSize.";

/** The shown label of a command: the clipboard Cut spelled out in Russian, the grid sizes in the current unit. */
export function workspaceMenuLabel(command: string | undefined, label: string): string {
  if (command === "edit.cut" && currentLanguage() === "ru") return translate("Cut — the clipboard verb, not the plotter");
  if (command?.startsWith(gridSizePrefix)) {
    const size = gridSizesForUnits()[Number(command.slice(gridSizePrefix.length))];
    if (size !== undefined) return formatGridSize(size);
  }
  return translate(label);
}

/** Whether `view.gridSize.<index>` is the current grid step (within a billionth of an inch). */
export function gridSizeChecked(command: string, sizeIn: number): boolean {
  if (!command.startsWith(gridSizePrefix)) return false;
  const size = gridSizesForUnits()[Number(command.slice(gridSizePrefix.length))];
  return size !== undefined && Math.abs(size - sizeIn) < 0.000000001;
}

/** The first chord the user bound to the command, else the menu's own. */
export function printedShortcut(command: string | undefined, accel: string | undefined): string | undefined {
  if (command === undefined) return accel;
  return shortcutStore.getState().chordsFor(command)[0] ?? accel;
}
