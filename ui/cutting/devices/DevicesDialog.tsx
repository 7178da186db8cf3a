// The "Cutting devices" dialog: the machines set up on this computer, the USB
// devices that still need a print queue, and the add-a-plotter wizard. While
// it is open it watches the ports and sets a first machine up by itself when a
// plotter is plugged in. No failure closes it.
import { useCallback, useEffect, useRef, useState, type ReactElement } from "react";
import { useStore } from "zustand";
import { DialogFrame } from "../../foundation/DialogFrame";
import { productVersion } from "../../foundation/product";
import { log } from "../../foundation/log";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { blanksStore } from "../../editor/blanks/blanksStore";
import { plotDevices, plotDrivers, plotMakeQueue, plotUnqueued } from "../bridge/commands";
import { plotAvailable } from "../bridge/plotCall";
import { PlotFailure, plotUnavailableCode } from "../bridge/plotFailure";
import { refusalOf } from "../bridge/refusals";
import type { DeviceSummary, DriverSummary, UnqueuedDevice } from "../bridge/types";
import { CalibrateDialog, type CalibrateBlank } from "../calibrate/CalibrateDialog";
import { plotterCheckIn } from "../checkin/checkIn";
import { updateDriversFromCatalogue } from "../drivers/catalogueUpdate";
import type { Destination, Machine } from "../machines/machine";
import { readCondition, readOvercut } from "../machines/machine";
import { destinationText, driverChoices, driverInUse, isUsableDriver } from "../machines/machineFunctions";
import { machinesStore } from "../machines/machinesStore";
import { portCandidates } from "../ports/recognition";
import { autoSetUpMachine, pickReasonText } from "../ports/setUp";
import { AddMachinePanel } from "./AddMachinePanel";
import { MachineEditor, isSerialDestination, machineWarning, serialConnection } from "./MachineEditor";
import { openWizard, wizardMachine, type WizardStep } from "./wizard";

/** The next look at the ports starts this long after the last one ended. */
export const portWatchMs = 2000;

export const noShellProblem = "This build has no native shell behind it, so no machine can be found or driven. Measuring a job still works.";

export interface DevicesDialogProps {
  onClose: () => void;
  /** Takes the text of a report about a set-up that is not working; the report button shows only with it. */
  onDiagnostics?: (text: string) => void;
}

/** The platform the browser reports ("Linux x86_64", "MacIntel", …). */
function browserPlatform(): string {
  const nav = (globalThis as { navigator?: { platform?: unknown; userAgent?: unknown } }).navigator;
  const platform = typeof nav?.platform === "string" ? nav.platform : "";
  return platform !== "" ? platform : typeof nav?.userAgent === "string" ? nav.userAgent : "";
}

/** Where the system makes print queues for USB devices without one: macOS and Linux. */
export function listsUnqueued(platform: string = browserPlatform()): boolean {
  return /mac|linux/i.test(platform);
}

function isLinux(platform: string = browserPlatform()): boolean {
  return /linux/i.test(platform);
}

/** The sentence under the list when the driver list cannot be read. */
export function driversProblem(error: unknown): string {
  if (error instanceof PlotFailure && error.code === plotUnavailableCode) return translate(error.message);
  // The failure's own text in words (a failure without one says no reason was given); its code goes to the log.
  if (error instanceof PlotFailure) log.warn("driver list refused", { code: error.code, message: error.message });
  return translate("The list of supported models could not be read — {reason}", { reason: refusalOf(error) });
}

/** The text a report about a set-up that is not working starts with. */
export function diagnosticsText(
  machines: readonly Machine[],
  drivers: readonly DriverSummary[],
  devices: readonly DeviceSummary[],
  problem: string | null,
): string {
  const machineList =
    machines.length === 0
      ? translate("none set up")
      : machines
          .map((m) => {
            const driver = drivers.find((d) => d.id === m.driverId);
            const proved = driver !== undefined && isUsableDriver(driver);
            const name = m.name.trim() || driver?.label || m.driverId;
            return `${name} → ${destinationText(m.destination)}${proved ? "" : translate(" (not proved)")}`;
          })
          .join("; ");
  const ports = devices.length === 0 ? translate("none") : devices.map((d) => `${d.label || d.id}${d.detail ? ` [${d.detail}]` : ""}`).join("; ");
  return (
    translate("Setting a plotter up is not working. Machines: {machines}. Ports seen: {ports}. Last message: {problem}.", {
      machines: machineList,
      ports,
      problem: problem ?? translate("none"),
    }) +
    "\n\n" +
    translate("What I was doing: ")
  );
}

async function queueDevices(): Promise<DeviceSummary[]> {
  return (await plotDevices()).filter((d) => d.kind === "queue");
}

function calibrationBlankFor(): CalibrateBlank | null {
  const state = blanksStore.getState();
  const blank = state.active() ?? state.blanks[0] ?? null;
  return blank === null ? null : { widthIn: blank.widthIn, heightIn: blank.heightIn, atYIn: blank.atYIn };
}

interface AutoNotice {
  label: string;
  why: string;
}

export function DevicesDialog({ onClose, onDiagnostics }: DevicesDialogProps): ReactElement {
  useLanguage();
  const machines = useStore(machinesStore, (s) => s.machines);
  const activeId = useStore(machinesStore, (s) => s.activeId);
  const [drivers, setDrivers] = useState<DriverSummary[] | null>(null);
  const [devices, setDevices] = useState<DeviceSummary[]>([]);
  const [unqueued, setUnqueued] = useState<UnqueuedDevice[]>([]);
  const [making, setMaking] = useState<string | null>(null);
  const [makeMessage, setMakeMessage] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [wizard, setWizard] = useState<WizardStep | null>(null);
  const [calibrating, setCalibrating] = useState<string | null>(null);
  const [rowMessage, setRowMessage] = useState<{ id: string; text: string } | null>(null);
  const [autoNotice, setAutoNotice] = useState<AutoNotice | null>(null);
  const appeared = useRef(new Set<string>());
  // False once the dialog has closed: what arrives after that is dropped.
  const open = useRef(true);

  const readUnqueued = useCallback(async () => {
    if (!listsUnqueued()) return;
    try {
      const list = await plotUnqueued();
      if (open.current) setUnqueued(list);
    } catch {
      if (open.current) setUnqueued([]);
    }
  }, []);

  /** Opening steps 4 and 5: the drivers (brought up to the catalogue) and the queue devices. */
  const readLists = useCallback(async () => {
    try {
      let list = await plotDrivers();
      if (!open.current) return;
      setDrivers(list);
      const update = await updateDriversFromCatalogue(list, productVersion);
      if (!open.current) return;
      if (update.installed.length > 0) {
        list = await plotDrivers();
        if (!open.current) return;
        setDrivers(list);
        setProblem(translate("{n} plotter driver(s) arrived from ZEFT: {ids}.", { n: update.installed.length, ids: update.installed.join(", ") }));
      }
    } catch (error) {
      if (!open.current) return;
      setDrivers([]);
      setProblem(driversProblem(error));
    }
    try {
      const list = await queueDevices();
      if (open.current) setDevices(list);
    } catch {
      if (open.current) setDevices([]);
    }
  }, []);

  useEffect(() => {
    open.current = true;
    void plotterCheckIn("devices-open");
    void readUnqueued();
    if (!plotAvailable()) {
      setProblem(translate(noShellProblem));
      setDrivers([]);
      setDevices([]);
    } else {
      void readLists();
    }
    return () => {
      open.current = false;
      void plotterCheckIn("devices-close");
    };
  }, [readLists, readUnqueued]);

  // The port watch: the first pass only remembers what is there; each later
  // one shows the list and, with no machine yet, sets one up on a new port.
  useEffect(() => {
    if (!plotAvailable()) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let seen: Set<string> | null = null;
    // The list as this watch last showed it, to show it again only when it changed.
    let shown = "";
    const pass = async () => {
      try {
        const list = await queueDevices();
        if (stopped || !open.current) return;
        const shape = JSON.stringify(list.map((d) => [d.id, d.label, d.detail]));
        if (seen === null) {
          seen = new Set(list.map((d) => d.id));
          shown = shape;
        } else {
          if (shape !== shown) setDevices(list);
          shown = shape;
          const fresh = list.filter((d) => !seen!.has(d.id));
          if (fresh.length > 0) {
            for (const d of fresh) {
              seen.add(d.id);
              appeared.current.add(d.id);
            }
            if (machinesStore.getState().machines.length === 0) {
              const pick = await autoSetUpMachine({ appeared: appeared.current });
              if (pick !== null && !stopped && open.current) {
                setWizard(null);
                setAutoNotice({ label: pick.port.label || pick.port.id, why: pickReasonText(pick.why, pick.token) });
              }
            }
          }
        }
      } catch {
        // the next pass looks again
      }
      if (!stopped) timer = setTimeout(() => void pass(), portWatchMs);
    };
    void pass();
    return () => {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, []);

  const addPlotter = () => {
    if (drivers === null) return;
    const candidates = portCandidates(devices, drivers, machines);
    setWizard(openWizard(candidates, appeared.current, devices));
  };

  const makeQueue = async (target: string) => {
    if (making !== null) return;
    setMaking(target);
    setMakeMessage(null);
    void readUnqueued();
    try {
      const name = await plotMakeQueue(target);
      if (open.current) setMakeMessage(translate("The printer “{name}” was made. Choose it below.", { name }));
    } catch (error) {
      if (open.current) setMakeMessage(refusalOf(error));
    } finally {
      if (open.current) setMaking(null);
      void readUnqueued();
    }
  };

  const store = () => machinesStore.getState();
  const driverList = drivers ?? [];

  const changeDriver = (machine: Machine, driverId: string) => {
    if (driverId === machine.driverId || driverId === "") return;
    const next = driverList.find((d) => d.id === driverId) ?? null;
    const changes: Partial<Omit<Machine, "id">> = { driverId, proven: null };
    const destination = machine.destination;
    if (isSerialDestination(destination) && destination.baud !== undefined && !(serialConnection(next)?.baud ?? []).includes(destination.baud)) {
      const { baud: _dropped, ...rest } = destination;
      changes.destination = rest;
    }
    store().update(machine.id, changes);
    const label = next?.label || driverId;
    setRowMessage({
      id: machine.id,
      text:
        next !== null && isUsableDriver(next)
          ? translate("This machine now cuts with {driver}. Its first cut proves it on this driver.", { driver: label })
          : translate(
              "This machine is now {driver}. ZEFT has not tested that model's own driver, so it cuts as standard HP-GL — nothing to set up.",
              { driver: label },
            ),
    });
  };

  const setBaud = (machine: Machine, baud: number) => {
    if (machine.destination.kind !== "queue") return;
    const destination: Destination = { ...machine.destination, baud };
    store().update(machine.id, { destination });
  };

  const calibratingMachine = machines.find((m) => m.id === calibrating) ?? null;
  const calibratingDriver = calibratingMachine ? (driverList.find((d) => d.id === calibratingMachine.driverId) ?? null) : null;

  return (
    <>
      <DialogFrame
        onClose={onClose}
        title={translate("Cutting devices")}
        closeGlyph="×"
        closeTestId="devices-x"
        size="wide"
        className="devices"
        closeOnOutside
        overlayTestId="devices-backdrop"
        boxProps={{ "aria-label": translate("Cutting devices") }}
      >
        <div className="dlg__body devices__body">
          {problem !== null && (
            <p className="devices__problem" role="status" data-testid="devices-problem">
              {problem}
            </p>
          )}
          {autoNotice !== null && (
            <div className="devices__notice" role="status" data-testid="devices-notice">
              <p>{translate("“{queue}” was connected on its own — {why}.", { queue: autoNotice.label, why: autoNotice.why })}</p>
              <p>{translate("Cut the test figure below to prove the blade moves.")}</p>
            </div>
          )}
          <h3 className="devices__heading">{translate("My machines")}</h3>
          {machines.length === 0 ? (
            <p className="fields__note" data-testid="devices-none">
              {translate("No plotter is set up on this computer yet — until one is, the Plot dialog has nothing to send to.")}
            </p>
          ) : (
            <div className="machines">
              <table className="machines__table">
                <tbody>
                  {machines.map((machine) => {
                    const own = driverList.find((d) => d.id === machine.driverId) ?? null;
                    const inUse = driverInUse(machine, driverList);
                    const substitute = inUse?.substituted ? inUse.driver : null;
                    const listed = machine.destination.kind === "queue" ? devices.find((d) => d.id === (machine.destination as { queue: string }).queue) : undefined;
                    return [
                      <MachineEditor
                        key={machine.id}
                        machine={machine}
                        driver={own}
                        substitute={substitute}
                        choices={driverChoices(machine.destination, driverList, machine.driverId)}
                        warning={machineWarning(machine.destination, listed?.detail ?? null)}
                        active={machine.id === activeId}
                        only={machines.length === 1}
                        onName={(name) => store().update(machine.id, { name: name.slice(0, 60) })}
                        onDriver={(id) => changeDriver(machine, id)}
                        onCondition={(text) => store().update(machine.id, { condition: readCondition(text) })}
                        onOvercut={(mm) => store().update(machine.id, { overcutIn: readOvercut(mm / 25.4) })}
                        onPanelTool={(on) => store().update(machine.id, { panelTool: on ? true : undefined })}
                        onBaud={(baud) => setBaud(machine, baud)}
                        onUse={() => store().setActive(machine.id)}
                        onRemove={() => store().remove(machine.id)}
                        onCalibrate={() => setCalibrating(machine.id)}
                      />,
                      rowMessage?.id === machine.id ? (
                        <tr key={`${machine.id}-message`} className="machines__message-row">
                          <td colSpan={6} className="machines__message" data-testid="machine-message">
                            {rowMessage.text}
                          </td>
                        </tr>
                      ) : null,
                    ];
                  })}
                </tbody>
              </table>
            </div>
          )}
          {unqueued.length > 0 && (
            <div className="devices__unqueued" data-testid="devices-unqueued">
              <p className="fields__note">{translate("These are connected but have no printer yet. A plotter needs one to be sent jobs.")}</p>
              <ul className="devices__unqueued-list">
                {unqueued.map((device) => (
                  <li key={device.target} className="devices__unqueued-item">
                    <span className="devices__unqueued-label">{device.label}</span>
                    <button
                      type="button"
                      className="btn btn--small"
                      disabled={making !== null}
                      title={
                        isLinux()
                          ? translate("Makes a print queue for this device. On Linux this needs a user in the group “lpadmin”.")
                          : translate("Makes a print queue for this device. Windows asks for an administrator's permission.")
                      }
                      onClick={() => void makeQueue(device.target)}
                      data-testid="devices-make-queue"
                    >
                      {making === device.target ? translate("Making…") : translate("Make the printer “ZEFT plotter”")}
                    </button>
                  </li>
                ))}
              </ul>
              {makeMessage !== null && (
                <p className="devices__make-message" role="status" data-testid="devices-make-message">
                  {makeMessage}
                </p>
              )}
            </div>
          )}
          {wizard === null ? (
            <div>
              <button type="button" className="btn btn--small" disabled={drivers === null} onClick={addPlotter} data-testid="devices-add">
                {translate("Add a plotter…")}
              </button>
            </div>
          ) : (
            <AddMachinePanel
              wizard={wizard}
              setWizard={setWizard}
              candidates={portCandidates(devices, driverList, machines)}
              drivers={driverList}
              install={(driverId, destination) => store().add(wizardMachine(driverId, destination))}
              onImported={() => void readLists()}
            />
          )}
        </div>
        <div className="dlg__foot">
          {onDiagnostics && (
            <button
              type="button"
              className="btn"
              title={translate(
                "Sends this computer's log to ZEFT, with what is on this screen. Secrets are taken out first and you see it before it goes.",
              )}
              onClick={() => onDiagnostics(diagnosticsText(machines, driverList, devices, problem))}
              data-testid="devices-report"
            >
              {translate("It is not working — send a report")}
            </button>
          )}
          <span className="dlg__spacer" />
          <button type="button" className="btn btn--primary" onClick={onClose} data-testid="devices-done">
            {translate("Done")}
          </button>
        </div>
      </DialogFrame>
      {calibratingMachine !== null && calibratingDriver !== null && (
        <CalibrateDialog
          machine={calibratingMachine}
          driver={calibratingDriver}
          blank={calibrationBlankFor()}
          onDone={() => void readLists()}
          onClose={() => setCalibrating(null)}
        />
      )}
    </>
  );
}
