// One machine of the devices dialog as a table row: its name, driver and
// port, the cutting settings sent with its jobs, whether it can cut, and the
// buttons that make it the one in use or remove it.
import { useState, type ReactElement } from "react";
import { decimalText, translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import type { DriverSummary, TransportSummary } from "../bridge/types";
import type { Destination, Machine } from "../machines/machine";
import { destinationText, isGraphtec, isUsableDriver, machineName } from "../machines/machineFunctions";
import { printerWord, productionSoftware, writesToFile } from "../ports/words";

/** The overcuts offered, in millimetres. */
export const overcutChoicesMm = [0, 0.25, 0.5, 0.75, 1] as const;

/**
 * What is wrong with a machine's port, in a sentence; null for a network
 * cutter and for a queue nothing is wrong with. `detail` is the port's detail
 * as listed now, else the stored one is used.
 */
export function machineWarning(destination: Destination, detail: string | null): string | null {
  if (destination.kind === "tcp") return null;
  const shown = detail ?? destination.detail;
  if (writesToFile(destination.queue, shown)) {
    return translate("This queue writes to a file, not to a machine — a job sent here would never reach the plotter.");
  }
  const sentences: string[] = [];
  const word = printerWord(destination.queue, shown);
  if (word !== null) {
    sentences.push(translate("This looks like a printer rather than a cutter — its name says “{word}”. Check the cable before cutting.", { word }));
  }
  const rip = productionSoftware(`${destination.queue} ${shown ?? ""}`);
  if (rip !== null) {
    sentences.push(
      translate("This queue goes through {rip}: anything printed to it, a layout map too, goes to the cutter. Keep another printer as the default.", {
        rip,
      }),
    );
  }
  return sentences.length > 0 ? sentences.join(" ") : null;
}

/** The first supported serial connection of a driver that lists its speeds. */
export function serialConnection(driver: DriverSummary | null | undefined): TransportSummary | null {
  return driver?.transports.find((t) => t.kind === "serial" && t.supported && t.baud.length > 0) ?? null;
}

export function isSerialDestination(destination: Destination): destination is Extract<Destination, { kind: "queue" }> {
  return destination.kind === "queue" && destination.queue.startsWith("com:");
}

/** The overcut offered nearest to a machine's, in millimetres. */
export function nearestOvercutMm(overcutIn: number): number {
  const mm = overcutIn * 25.4;
  let best: number = overcutChoicesMm[0];
  for (const choice of overcutChoicesMm) if (Math.abs(choice - mm) < Math.abs(best - mm)) best = choice;
  return best;
}

function overcutLabel(mm: number): string {
  if (mm === 0) return translate("no overcut");
  return translate("overcut {mm} mm", { mm: decimalText(mm) });
}

export interface MachineEditorProps {
  machine: Machine;
  /** The machine's own driver, when it is installed. */
  driver: DriverSummary | null;
  /** The driver that cuts in place of the machine's own, when there is one. */
  substitute: DriverSummary | null;
  /** The drivers the machine may be switched to (the current one first). */
  choices: readonly DriverSummary[];
  warning: string | null;
  active: boolean;
  /** It is the only machine: no "in use" or "Use this one". */
  only: boolean;
  onName(name: string): void;
  onDriver(driverId: string): void;
  onCondition(text: string): void;
  onOvercut(mm: number): void;
  onPanelTool(on: boolean): void;
  onBaud(baud: number): void;
  onUse(): void;
  onRemove(): void;
  onCalibrate(): void;
}

function status(props: MachineEditorProps): ReactElement {
  const { machine, driver, substitute, warning } = props;
  if (warning !== null) {
    return (
      <span className="machines__status" data-tone="warn" data-testid="machine-status">
        {warning}
      </span>
    );
  }
  if (driver !== null && driver.problem !== null) {
    return (
      <span className="machines__status" data-tone="warn" data-testid="machine-status">
        {translate("this driver file is unusable")}
      </span>
    );
  }
  if (driver !== null && isUsableDriver(driver)) {
    return (
      <span className="machines__status" data-tone="ok" data-testid="machine-status">
        {machine.proven === null ? translate("ready to cut — not proved on the machine yet") : translate("ready to cut")}
      </span>
    );
  }
  if (substitute !== null) {
    return (
      <span className="machines__status" data-tone="ok" data-testid="machine-status">
        {translate("ready to cut — as {driver}", { driver: substitute.label || substitute.id })}
        {driver !== null && calibrateButton(props, "Optional: cut one figure, measure it, and this machine cuts with its own model's driver.")}
      </span>
    );
  }
  // A driver that takes only the calibration figure, with nothing usable to stand in for it (every
  // driver shipped with the program starts so): the figure is the one way to get this machine cutting.
  const waitsForCalibration = driver !== null && driver.problem === null && driver.sendGate.kind === "calibration-only";
  return (
    <span className="machines__status" data-testid="machine-status">
      {translate("lays out and quotes — cutting not proved yet")}
      {waitsForCalibration && calibrateButton(props, "Cut one figure, measure it, and this machine can cut.")}
    </span>
  );
}

function calibrateButton(props: MachineEditorProps, title: string): ReactElement {
  return (
    <button type="button" className="btn btn--small machines__calibrate" title={translate(title)} onClick={props.onCalibrate} data-testid="machine-calibrate">
      {translate("Calibrate")}
    </button>
  );
}

function BaudCell({ machine, driver, onBaud }: Pick<MachineEditorProps, "machine" | "driver" | "onBaud">): ReactElement | null {
  const destination = machine.destination;
  const connection = serialConnection(driver);
  if (!isSerialDestination(destination) || connection === null) return null;
  const bauds = connection.baud;
  const baud = destination.baud !== undefined && bauds.includes(destination.baud) ? destination.baud : (bauds[0] ?? 0);
  return (
    <div className="machines__baud">
      {bauds.length > 1 ? (
        <select
          className="fields__in machines__baud-select"
          value={baud}
          title={translate("The speed of the COM port. It has to be the same as in the plotter's own serial menu, or the machine reads the job as noise.")}
          onChange={(e) => onBaud(Number(e.target.value))}
          data-testid="machine-baud"
        >
          {bauds.map((b) => (
            <option key={b} value={b}>
              {translate("{baud} baud", { baud: b })}
            </option>
          ))}
        </select>
      ) : (
        <span data-testid="machine-baud-text">{translate("{baud} baud", { baud })}</span>
      )}
      {connection.line !== null && connection.line !== "" && (
        <span className="machines__line">{translate(" line {line} — the plotter's serial menu must say the same", { line: connection.line })}</span>
      )}
    </div>
  );
}

function ConditionInput({ machine, onCondition }: Pick<MachineEditorProps, "machine" | "onCondition">): ReactElement {
  // What is being typed stays as typed until the field is left; then it shows what was stored.
  const [draft, setDraft] = useState<string | null>(null);
  const panel = machine.panelTool === true;
  return (
    <input
      className="fields__in machines__condition"
      type="text"
      inputMode="numeric"
      value={draft ?? (machine.condition === null ? "" : String(machine.condition))}
      placeholder={panel || isGraphtec(machine) ? translate("panel") : "1"}
      disabled={panel}
      title={translate(
        "Empty sends tool 1, which most plotters need before they lower the blade; on a Graphtec empty leaves the panel's own condition alone. Type another number only to match the condition set on the machine's panel.",
      )}
      onChange={(e) => {
        setDraft(e.target.value);
        onCondition(e.target.value);
      }}
      onBlur={() => setDraft(null)}
      data-testid="machine-condition"
    />
  );
}

export function MachineEditor(props: MachineEditorProps): ReactElement {
  useLanguage();
  const { machine, driver, choices } = props;
  const currentListed = choices.some((d) => d.id === machine.driverId);
  return (
    <tr className="machines__row" data-testid="machine-row" data-machine={machine.id}>
      <td className="machines__cell machines__cell--name">
        <input
          className="fields__in"
          type="text"
          value={machine.name}
          maxLength={60}
          placeholder={machineName({ ...machine, name: "" }, driver)}
          title={translate("What you call this machine. Left empty it is named after its model.")}
          onChange={(e) => props.onName(e.target.value)}
          data-testid="machine-name"
        />
      </td>
      <td className="machines__cell machines__cell--driver">
        {choices.length > 1 ? (
          <select
            className="fields__in"
            value={currentListed ? machine.driverId : ""}
            title={translate(
              "Which driver this machine cuts with. After choosing another one, the next cut proves it again; a driver ZEFT has not tested asks for the calibration figure first.",
            )}
            onChange={(e) => props.onDriver(e.target.value)}
            data-testid="machine-driver"
          >
            {!currentListed && (
              <option value="" disabled>
                {translate("— choose the model —")}
              </option>
            )}
            {choices.map((d) => (
              <option key={d.id} value={d.id}>
                {d.label || d.id}
              </option>
            ))}
          </select>
        ) : (
          <span className="machines__driver" data-testid="machine-driver-text">
            {driver?.label || machine.driverId}
          </span>
        )}
        <div className="machines__where" data-testid="machine-where">
          {destinationText(machine.destination)}
        </div>
        <BaudCell machine={machine} driver={driver} onBaud={props.onBaud} />
      </td>
      <td className="machines__cell machines__cell--settings">
        <div className="machines__settings">
          <ConditionInput machine={machine} onCondition={props.onCondition} />
          <label
            className="machines__check"
            title={translate(
              "Send no tool number at all, so the plotter cuts with whatever its panel is set to. For a machine that keeps its force under the tool number.",
            )}
          >
            <input
              type="checkbox"
              checked={machine.panelTool === true}
              onChange={(e) => props.onPanelTool(e.target.checked)}
              data-testid="machine-panel-tool"
            />
            {translate("Tool from the panel")}
          </label>
        </div>
        <select
          className="fields__in machines__overcut"
          value={nearestOvercutMm(machine.overcutIn)}
          title={translate(
            "The plotter leaves a closed part hanging on by a millimetre: the blade tip trails the carriage, so the cut stops one blade offset short. This carries every closed contour on past its start by that much. Use the offset printed on your blade; leave it off if the machine's panel already does an overcut.",
          )}
          onChange={(e) => props.onOvercut(Number(e.target.value))}
          data-testid="machine-overcut"
        >
          {overcutChoicesMm.map((mm) => (
            <option key={mm} value={mm}>
              {overcutLabel(mm)}
            </option>
          ))}
        </select>
      </td>
      <td className="machines__cell machines__cell--status">{status(props)}</td>
      <td className="machines__cell machines__cell--use" data-testid="machine-use">
        {!props.only &&
          (props.active ? (
            <span className="machines__in-use">{translate("in use")}</span>
          ) : (
            <button type="button" className="btn btn--small" onClick={props.onUse} data-testid="machine-use-button">
              {translate("Use this one")}
            </button>
          ))}
      </td>
      <td className="machines__cell machines__cell--remove">
        <button
          type="button"
          className="btn btn--small"
          title={translate("Removes it from this computer only.")}
          onClick={props.onRemove}
          data-testid="machine-remove"
        >
          {translate("Remove")}
        </button>
      </td>
    </tr>
  );
}
