// What the editor shell does once when it mounts: start the update checks and
// (inside the desktop shell) the automatic update, look for a plotter, check
// in without one, and follow the shop's support window.
import { plotterCheckIn, startSupportCheckIns } from "../../cutting/checkin/checkIn";
import { machinesStore } from "../../cutting/machines/machinesStore";
import { plotterStartUp } from "../../cutting/ports/setUp";
import { inDesktopShell } from "../../foundation/bridge";
import { startUpdateChecks } from "../../foundation/update/updateFlow";
import { startAutoUpdate, type AutoUpdateWatch } from "./autoUpdate";

export interface ShellStartUp extends Omit<AutoUpdateWatch, "bootedAt"> {
  /** When the page was loaded (now unless given). */
  bootedAt?: number;
  /** Opens the Cutting Devices dialog (the one-time plotter prompt). */
  openDevices(): void;
}

/** Runs the start-up work; answers the function that stops its timers and listeners. */
export function startShellWork(work: ShellStartUp): () => void {
  const stops: Array<() => void> = [];
  stops.push(startUpdateChecks());
  if (inDesktopShell) {
    stops.push(
      startAutoUpdate({
        bootedAt: work.bootedAt ?? Date.now(),
        busy: work.busy,
        dirty: work.dirty,
        install: work.install,
        ...(work.now ? { now: work.now } : {}),
      }),
    );
  }
  let stopped = false;
  void (async () => {
    await plotterStartUp(() => {
      if (!stopped) work.openDevices();
    });
    if (stopped) return;
    if (machinesStore.getState().machines.length === 0) await plotterCheckIn("start-no-plotter");
  })();
  stops.push(startSupportCheckIns());
  return () => {
    stopped = true;
    for (const stop of stops) stop();
  };
}
