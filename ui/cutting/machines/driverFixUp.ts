// Machines first set up on a generic driver move to the driver made for them
// once their port shows what they are: STM32-based cutters to "stm32-hpgl",
// Summa cutters to the Summa drivers.
import type { Machine } from "./machine";

const stm32DeviceId = /vid_0483&pid_57[45]0#stm3210\b/i;

/** True for the port text of an STM32-based cutter (never a SkyCut, which shares the chip). */
export function isStm32Cutter(text: string): boolean {
  const lower = text.toLowerCase();
  if (lower.includes("skycut_")) return false;
  return stm32DeviceId.test(lower) || lower.includes("usb://xili/");
}

function queueText(machine: Machine): string {
  const d = machine.destination;
  return d.kind === "queue" ? `${d.queue} ${d.detail ?? ""}` : "";
}

export function isSummaMachine(machine: Machine): boolean {
  const text = `${machine.name} ${queueText(machine)}`.toLowerCase();
  return text.includes("vid_099f") || text.includes("summa");
}

/** The machine on the driver made for it; the same object when nothing changes. */
export function fixUpDriver(machine: Machine): Machine {
  if (machine.driverId === "generic-hpgl" && isStm32Cutter(queueText(machine))) {
    return { ...machine, driverId: "stm32-hpgl" };
  }
  if (isSummaMachine(machine)) {
    if (machine.driverId === "generic-hpgl") return { ...machine, driverId: "summa-hpgl" };
    if (machine.driverId === "generic-dmpl") return { ...machine, driverId: "summa-dmpl" };
  }
  return machine;
}
