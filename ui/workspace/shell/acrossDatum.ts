// The across datum of the machine the shop cuts with (and how wide it cuts), kept in the shell's
// store (from where every engine gets it): read at start, and again whenever
// the active machine, its driver or the driver catalogue changes.
import { onDriverCatalogueChange } from "../../cutting/bridge/commands";
import { activeAcrossDatum, activeMachineCut } from "../../cutting/machines/machineFunctions";
import { machinesStore, type MachinesState } from "../../cutting/machines/machinesStore";
import { workspaceStore } from "./workspaceStore";

/** The machine whose driver decides, and that driver, as one comparable text. */
function machineKey(state: MachinesState): string {
  const machine = state.active() ?? state.machines[0] ?? null;
  return machine === null ? "" : `${machine.id}\n${machine.driverId}`;
}

/** Starts following; answers the undo. Only the newest reading is kept, so a slow older one never wins. */
export function followAcrossDatum(): () => void {
  let stopped = false;
  let asked = 0;
  const read = (): void => {
    const ask = ++asked;
    void activeAcrossDatum().then((datum) => {
      if (!stopped && ask === asked) workspaceStore.getState().setAcrossDatum(datum);
    });
    void activeMachineCut().then((cut) => {
      if (!stopped && ask === asked) workspaceStore.getState().setMachineCut(cut);
    });
  };
  let last = machineKey(machinesStore.getState());
  const offMachines = machinesStore.subscribe((state) => {
    const key = machineKey(state);
    if (key === last) return;
    last = key;
    read();
  });
  const offCatalogue = onDriverCatalogueChange(read);
  read();
  return () => {
    stopped = true;
    offMachines();
    offCatalogue();
  };
}
