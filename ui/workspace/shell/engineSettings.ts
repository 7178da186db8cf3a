// The settings every document engine draws with: handed over in full when an
// engine attaches, and to every engine whenever one of them changes later.
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { blanksStore } from "../../editor/blanks/blanksStore";
import { gridStore } from "../../foundation/grid";
import { blankMagnetStore, fillStore, superZoomStore } from "../../foundation/switches";
import { themeStore } from "../../foundation/theme";
import { subscribeUnits } from "../../foundation/units";
import { workspaceStore } from "./workspaceStore";

type Setting = (engine: EditorEngine) => void;

const giveBlanks: Setting = (e) => {
  const { blanks, activeId } = blanksStore.getState();
  e.setBlanks(blanks, activeId);
};
const giveTheme: Setting = (e) => {
  const { resolved, ink } = themeStore.getState();
  e.setTheme(resolved, ink);
};
const giveGhosts: Setting = (e) => e.setShowGhosts(workspaceStore.getState().showGhosts);
const giveDatum: Setting = (e) => e.setAcrossDatum(workspaceStore.getState().acrossDatum);
const giveMachineCut: Setting = (e) => e.setMachineCut(workspaceStore.getState().machineCut);
const giveGrid: Setting = (e) => {
  const { on, sizeIn } = gridStore.getState();
  e.setGridSize(sizeIn);
  e.setShowGrid(on);
};
const giveFill: Setting = (e) => e.setShowFill(fillStore.getState().on);
const giveMagnet: Setting = (e) => e.setBlankMagnet(blankMagnetStore.getState().on);
const giveSuperZoom: Setting = (e) => e.setSuperZoom(superZoomStore.getState().on);

/** Everything at once, for an engine that has just attached. */
export function giveEngineSettings(engine: EditorEngine): void {
  for (const give of [giveBlanks, giveTheme, giveGhosts, giveDatum, giveMachineCut, giveGrid, giveFill, giveMagnet, giveSuperZoom]) give(engine);
}

function toEveryEngine(give: Setting): void {
  for (const engine of Object.values(workspaceStore.getState().engines)) give(engine);
}

/** Watches each setting and hands a change to every engine in the map; answers the undo. */
export function followEngineSettings(): () => void {
  const offs = [
    blanksStore.subscribe((s, before) => {
      if (s.blanks !== before.blanks || s.activeId !== before.activeId) toEveryEngine(giveBlanks);
    }),
    themeStore.subscribe((s, before) => {
      if (s.resolved !== before.resolved || s.ink !== before.ink) toEveryEngine(giveTheme);
    }),
    workspaceStore.subscribe((s, before) => {
      if (s.showGhosts !== before.showGhosts) toEveryEngine(giveGhosts);
      if (s.acrossDatum !== before.acrossDatum) toEveryEngine(giveDatum);
      if (s.machineCut !== before.machineCut) toEveryEngine(giveMachineCut);
    }),
    gridStore.subscribe((s, before) => {
      if (s.on !== before.on || s.sizeIn !== before.sizeIn) toEveryEngine(giveGrid);
    }),
    fillStore.subscribe((s, before) => {
      if (s.on !== before.on) toEveryEngine(giveFill);
    }),
    blankMagnetStore.subscribe((s, before) => {
      if (s.on !== before.on) toEveryEngine(giveMagnet);
    }),
    superZoomStore.subscribe((s, before) => {
      if (s.on !== before.on) toEveryEngine(giveSuperZoom);
    }),
    subscribeUnits(() => toEveryEngine((e) => e.redrawUnits())),
  ];
  return () => offs.forEach((off) => off());
}
