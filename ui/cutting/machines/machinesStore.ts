// The machines set up on this computer and the active one, kept in local
// storage under "zeft.machines.v1". Every change is written at once; a storage
// that fails leaves the store working in memory.
import { createStore } from "zustand/vanilla";
import { localStore, readStoredObject, writeStoredObject } from "../../foundation/storage";
import { fixUpDriver } from "./driverFixUp";
import { legacyProven, readDestination, readMachine, type Destination, type Machine } from "./machine";

export const machinesKey = "zeft.machines.v1";
/** The plot dialog's older settings, from which the first machine is migrated once. */
export const oldPlotKey = "zeft.plot.v1";

/** A machine as handed to `add`: everything but its id, which the store gives. */
export type NewMachine = Omit<Machine, "id"> & { id?: string };
export type MachineChanges = Partial<Omit<Machine, "id">>;

export interface MachinesState {
  machines: Machine[];
  activeId: string | null;
  /** The machine named by `activeId`, or null. */
  active(): Machine | null;
  /** Appends the machine with a new id and makes it active; answers the id. */
  add(machine: NewMachine): string;
  update(id: string, changes: MachineChanges): void;
  remove(id: string): void;
  setActive(id: string): void;
}

let idCounter = 0;

/** "m" + the time in milliseconds in base 36 + a counter that starts at 1 for each page load. */
export function newMachineId(): string {
  idCounter += 1;
  return `m${Date.now().toString(36)}${idCounter}`;
}

interface Loaded {
  machines: Machine[];
  activeId: string | null;
}

function save(state: Loaded): void {
  writeStoredObject(machinesKey, { machines: state.machines, activeId: state.activeId });
}

function activeOf(machines: Machine[], wanted: unknown): string | null {
  if (typeof wanted === "string" && machines.some((m) => m.id === wanted)) return wanted;
  return machines[0]?.id ?? null;
}

function migrateOldPlotSettings(): Loaded {
  const old = readStoredObject(oldPlotKey);
  const empty: Loaded = { machines: [], activeId: null };
  if (old === null || typeof old.driverId !== "string" || old.driverId.trim() === "") return empty;
  const driverId = old.driverId.trim();
  let destination: Destination | null = null;
  if (old.deviceId === "__tcp__") {
    const tcp = old.tcp !== null && typeof old.tcp === "object" ? (old.tcp as Record<string, unknown>)[old.driverId] : undefined;
    const stored = tcp !== null && typeof tcp === "object" ? (tcp as Record<string, unknown>) : {};
    destination = readDestination({ kind: "tcp", host: stored.host, port: stored.port });
  } else if (typeof old.deviceId === "string" && old.deviceId.trim() !== "") {
    destination = readDestination({ kind: "queue", queue: old.deviceId, detail: null });
  }
  if (destination === null) return empty;
  const machine = fixUpDriver({
    id: newMachineId(),
    name: "",
    driverId,
    destination,
    condition: null,
    overcutIn: 0,
    proven: legacyProven,
  });
  const loaded = { machines: [machine], activeId: machine.id };
  save(loaded);
  return loaded;
}

/** The stored machines (with the driver fix-up written back), or the migrated first machine, or none. */
export function loadMachines(): Loaded {
  try {
    const raw = localStore()?.getItem(machinesKey);
    if (raw === null || raw === undefined) return migrateOldPlotSettings();
    const stored = readStoredObject(machinesKey);
    if (stored === null) return { machines: [], activeId: null };
    const list = Array.isArray(stored.machines) ? stored.machines : [];
    let fixed = false;
    const machines: Machine[] = [];
    for (const entry of list) {
      const machine = readMachine(entry, newMachineId);
      if (machine === null) continue;
      const after = fixUpDriver(machine);
      if (after !== machine) fixed = true;
      machines.push(after);
    }
    const loaded = { machines, activeId: activeOf(machines, stored.activeId) };
    if (fixed) save(loaded);
    return loaded;
  } catch {
    return { machines: [], activeId: null };
  }
}

export const machinesStore = createStore<MachinesState>()((set, get) => {
  function commit(next: Loaded): void {
    set(next);
    save(next);
  }
  return {
    ...loadMachines(),
    active() {
      const { machines, activeId } = get();
      return machines.find((m) => m.id === activeId) ?? null;
    },
    add(machine) {
      const id = newMachineId();
      const added = fixUpDriver({ ...machine, id, pathChecked: true });
      commit({ machines: [...get().machines, added], activeId: id });
      return id;
    },
    update(id, changes) {
      const { machines, activeId } = get();
      if (!machines.some((m) => m.id === id)) return;
      const next = machines.map((m) => {
        if (m.id !== id) return m;
        const merged: Machine = { ...m, ...changes, id: m.id };
        if (changes.destination !== undefined) {
          merged.pathChecked = true;
          delete merged.setByZeft;
        }
        return "driverId" in changes ? merged : fixUpDriver(merged);
      });
      commit({ machines: next, activeId });
    },
    remove(id) {
      const { machines, activeId } = get();
      if (!machines.some((m) => m.id === id)) return;
      const rest = machines.filter((m) => m.id !== id);
      commit({ machines: rest, activeId: activeId === id ? (rest[0]?.id ?? null) : activeId });
    },
    setActive(id) {
      const { machines } = get();
      if (!machines.some((m) => m.id === id)) return;
      commit({ machines, activeId: id });
    },
  };
});
