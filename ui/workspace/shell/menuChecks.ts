// Which checkable menu entries show "✓": the current interface size, theme,
// unit system and print orientation, the preferences that are on, the grid
// step in use, guides while the engine shows them and rulers while they show.
import { useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { segmentedCuttingStore } from "../../cutting/job/dialogSettings";
import { printOrientationStore } from "../../cutting/print/orientation";
import { gridStore } from "../../foundation/grid";
import { advancedStore, blankMagnetStore, fillStore, paletteStripStore, rulersStore, superZoomStore } from "../../foundation/switches";
import { themeStore } from "../../foundation/theme";
import { uiSizeStore } from "../../foundation/uiSize";
import { currentUnits, subscribeUnits } from "../../foundation/units";
import { gridSizeChecked } from "../commands/menuLabels";
import { workspaceStore } from "./workspaceStore";

/** The menu's `isChecked`, redrawn whenever one of the answers changes. */
export function useMenuChecks(): (command: string) => boolean {
  const uiSize = uiSizeStore((s) => s.uiSize);
  const theme = themeStore((s) => s.theme);
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);
  const orientation = useStore(printOrientationStore, (s) => s.orientation);
  const segmented = useStore(segmentedCuttingStore, (s) => s.on);
  const ghosts = workspaceStore((s) => s.showGhosts);
  const guides = workspaceStore((s) => s.stats.guidesVisible);
  const grid = gridStore((s) => s.on);
  const gridSize = gridStore((s) => s.sizeIn);
  const fill = fillStore((s) => s.on);
  const magnet = blankMagnetStore((s) => s.on);
  const superZoom = superZoomStore((s) => s.on);
  const advanced = advancedStore((s) => s.on);
  const paletteStrip = paletteStripStore((s) => s.on);
  const rulers = rulersStore((s) => s.on);

  const on: Readonly<Record<string, boolean>> = {
    [`ui.size.${uiSize}`]: true,
    [`ui.theme.${theme}`]: true,
    [`ui.units.${units}`]: true,
    [`print.orientation.${orientation}`]: true,
    "view.ghosts": ghosts,
    "view.grid": grid,
    "view.fill": fill,
    "view.blankMagnet": magnet,
    "cut.segmented": segmented,
    "view.superZoom": superZoom,
    "options.advanced": advanced,
    "view.paletteStrip": paletteStrip,
    "view.guides": guides,
    "view.rulers": rulers,
  };
  return (command) => on[command] === true || gridSizeChecked(command, gridSize);
}
