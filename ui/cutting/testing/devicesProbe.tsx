// A page script for the desktop test of the Cutting devices dialog (never
// shipped): bundled on its own and injected into the program's page, it opens
// the dialog over the real plot commands and reports through the log, where
// the test reads it: the machines each time they change, the notice of a
// machine set up on its own, and then it presses that machine's "Remove".
import { createRoot } from "react-dom/client";
import { log } from "../../foundation/log";
import { DevicesDialog } from "../devices/DevicesDialog";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";

function whereTo(machine: Machine): string {
  const d = machine.destination;
  return d.kind === "queue" ? d.queue : `${d.host}:${d.port}`;
}

function start(): void {
  const host = document.createElement("div");
  host.id = "devices-probe";
  document.body.appendChild(host);
  machinesStore.subscribe((state) => log.info("probe machines", { queues: state.machines.map(whereTo) }));

  let noticed = false;
  const observer = new MutationObserver(() => {
    const notice = host.querySelector("[data-testid=devices-notice]");
    const remove = host.querySelector<HTMLButtonElement>("[data-testid=machine-remove]");
    if (noticed || notice === null || remove === null) return;
    noticed = true;
    log.info("probe notice", { text: [...notice.children].map((p) => p.textContent).join(" ") });
    remove.click();
    // The store has told the log by now; the test waits for this line last.
    setTimeout(() => log.info("probe done", { machines: machinesStore.getState().machines.length }), 200);
  });
  observer.observe(host, { subtree: true, childList: true, characterData: true });

  log.info("probe opening", { machines: machinesStore.getState().machines.length });
  createRoot(host).render(<DevicesDialog onClose={() => log.info("probe closed")} />);
}

if (document.body) start();
else document.addEventListener("DOMContentLoaded", start, { once: true });
