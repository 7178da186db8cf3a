// What the panel does on its own about each kind of bad cut: the fix it makes
// on the machine, the sentence that says so, the advice, and the words of the
// fix in the report (Russian, as support reads them).
import { decimalText, translate } from "../../foundation/translate";
import { plotDevices, plotDrivers, plotQueueState } from "../bridge/commands";
import { plotAvailable } from "../bridge/plotCall";
import type { DriverSummary } from "../bridge/types";
import { isSummaMachine } from "../machines/driverFixUp";
import type { Machine } from "../machines/machine";
import { machineDevice } from "../machines/machineFunctions";
import { machinesStore } from "../machines/machinesStore";
import { queueAdvice, stm32Port } from "../ports/setUp";
import { isPrintQueue } from "../ports/words";
import { currentMachine, repathFixText, repathMachine } from "./repath";

/** What was done about a problem: a translated fix sentence, translated advice, and the report's words for the fix. */
export interface Remedy {
  fixed: string | null;
  advice: string | null;
  autoFix: string | null;
}

export const nothingAdvice = "Check that the plotter is switched on, online (Ready) and the film is loaded. ZEFT has your message and will help.";
export const knifeModeAgain = "If you moved the knife from the plotter's panel, leave that mode with the panel's Enter or Origin key, then cut again.";
export const wrongPlaceAdvice =
  "The plotter cuts from its own starting point. Load the film so it starts there, against the edge the plotter measures from, and cut again.";
export const stillTearsAdvice = "If it still tears, check the blade and the pressure on the plotter.";
export const bladeAdvice = "Check the blade and the pressure on the plotter — a worn blade or too much pressure tears the film.";
export const badLengthAdvice = "That length does not look right — measure along the roll, from the first cut to the last.";

const none: Remedy = { fixed: null, advice: null, autoFix: null };

/** Flips the machine's mirror across the roll. */
export function toggleMirror(machine: Machine | null): Remedy {
  if (machine === null) return none;
  const on = currentMachine(machine).mirror !== true;
  machinesStore.getState().update(machine.id, { mirror: on ? true : undefined });
  return on
    ? { fixed: translate("the next jobs go out mirrored across the roll"), advice: null, autoFix: "зеркало поперёк рулона включено" }
    : { fixed: translate("the mirror correction is off again"), advice: null, autoFix: "зеркало выключено обратно" };
}

/** Sends curves as straight cuts from now on; when it already does, only the blade advice. */
export function straightCutsOnly(machine: Machine | null): Remedy {
  if (machine !== null && currentMachine(machine).straightOnly !== true) {
    machinesStore.getState().update(machine.id, { straightOnly: true });
    return {
      fixed: translate("curves now go out as short straight cuts, which plotters that do not understand arcs cut cleanly"),
      advice: translate(stillTearsAdvice),
      autoFix: "«только прямые» включено",
    };
  }
  return { fixed: null, advice: translate(bladeAdvice), autoFix: null };
}

export function wrongPlace(): Remedy {
  return { fixed: null, advice: translate(wrongPlaceAdvice), autoFix: null };
}

const summaPair: Readonly<Record<string, string>> = { "summa-hpgl": "summa-dmpl", "summa-dmpl": "summa-hpgl" };

/** Why the plotter did nothing, and what could be changed about it, the first answer that applies. */
export async function diagnoseNothing(machine: Machine | null, knownDrivers?: readonly DriverSummary[]): Promise<Remedy> {
  const standing: Remedy = { fixed: null, advice: translate(nothingAdvice), autoFix: null };
  if (machine === null || !plotAvailable()) return standing;
  try {
    const [devices, drivers] = await Promise.all([plotDevices(), knownDrivers ? Promise.resolve(knownDrivers) : plotDrivers()]);
    const m = currentMachine(machine);
    const store = machinesStore.getState();

    const board = m.setByZeft ? null : stm32Port(m, devices, drivers);
    if (board !== null) {
      store.update(m.id, { driverId: "stm32-hpgl", straightOnly: true, destination: { kind: "queue", queue: board.id, detail: board.detail } });
      return {
        fixed: translate("the plotter is now on the driver for its STM32 board, over direct USB"),
        advice: translate(knifeModeAgain),
        autoFix: "плата STM32: драйвер stm32-hpgl, прямой USB",
      };
    }

    const other = summaPair[m.driverId];
    const onDirectUsb = m.destination.kind === "queue" && m.destination.queue.startsWith("usb:");
    if (!m.setByZeft && other !== undefined && onDirectUsb && isSummaMachine(m) && drivers.some((d) => d.id === other)) {
      store.update(m.id, { driverId: other });
      return { fixed: translate("the Summa is now sent the job in its other language"), advice: standing.advice, autoFix: `Summa: драйвер ${other}` };
    }

    const port = await repathMachine(m, { devices, drivers });
    if (port !== null) return { fixed: repathFixText(port), advice: null, autoFix: `подключение переключено на «${port}»` };

    const device = machineDevice(m);
    if (isPrintQueue(device)) {
      const advice = queueAdvice(await plotQueueState(device.id));
      if (advice !== null) return { fixed: null, advice, autoFix: null };
    }
    return standing;
  } catch {
    return standing;
  }
}

/** "+1.5", "-1.0" (with a decimal comma in Russian): how far from the old scale the new one sends, in per cent. */
export function scaleChangeText(next: number, old: number): string {
  const pct = Math.round((next / old - 1) * 1000) / 10;
  return `${pct > 0 ? "+" : ""}${decimalText(pct === 0 ? 0 : pct, 1)}`;
}
