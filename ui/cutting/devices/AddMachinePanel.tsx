// The "Add a plotter…" wizard of the devices dialog: the ports that look like
// the plotter, the maker and model, every port of the computer, or a cutter on
// the network. Adding a machine from any step closes the wizard.
import { useState, type ReactElement, type ReactNode } from "react";
import { reasonText } from "../../foundation/reasonText";
import { openVendorPage } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import type { DeviceSummary, DriverSummary } from "../bridge/types";
import { DriverFileImport } from "../drivers/DriverFileImport";
import type { Destination } from "../machines/machine";
import { driverForNewMachine, isUsableDriver, substituteDriver } from "../machines/machineFunctions";
import { makerDriver, makers, panelLanguage, portsForMaker, searchMakers, type Maker } from "../ports/makers";
import type { PortCandidate } from "../ports/recognition";
import { pickReasonText } from "../ports/setUp";
import { SetUpSteps } from "./SetUpSteps";
import { makerListStep, networkDestination, networkStep, plainStep, standardDriverId, type FoundHit, type WizardStep } from "./wizard";

export interface AddMachinePanelProps {
  wizard: WizardStep;
  /** Moves the wizard to another step; null closes it. */
  setWizard: (next: WizardStep | null) => void;
  /** The ports no machine uses yet. */
  candidates: readonly PortCandidate[];
  drivers: readonly DriverSummary[];
  /** Adds the machine (the wizard closes itself afterwards). */
  install: (driverId: string, destination: Destination) => void;
  /** A driver file was imported: the drivers are read again. */
  onImported?: () => void;
}

const genericDmplIds = new Set(["generic-dmpl", "generic-dmpl-ecn"]);

function queueDestination(port: DeviceSummary): Destination {
  return { kind: "queue", queue: port.id, detail: port.detail };
}

/** The models offered for a maker: the standard driver, the maker's own, and the generic DM/PL ones for a DM/PL maker. */
export function makerModels(maker: Maker, drivers: readonly DriverSummary[]): DriverSummary[] {
  const name = maker.name.toLowerCase();
  return drivers.filter(
    (d) =>
      isUsableDriver(d) &&
      (d.id === standardDriverId || d.vendor.trim().toLowerCase() === name || (maker.language === "DM/PL" && genericDmplIds.has(d.id))),
  );
}

function Buttons({ children }: { children: ReactNode }): ReactElement {
  return <div className="wizard__buttons">{children}</div>;
}

function Button({ onClick, children, testId, primary = false, disabled = false }: {
  onClick: () => void;
  children: ReactNode;
  testId?: string;
  primary?: boolean;
  disabled?: boolean;
}): ReactElement {
  return (
    <button type="button" className={`btn btn--small${primary ? " btn--primary" : ""}`} onClick={onClick} disabled={disabled} data-testid={testId}>
      {children}
    </button>
  );
}

export function AddMachinePanel(props: AddMachinePanelProps): ReactElement {
  useLanguage();
  const { wizard } = props;
  const add = (driverId: string, destination: Destination) => {
    props.install(driverId, destination);
    props.setWizard(null);
  };
  const cancel = (
    <Button onClick={() => props.setWizard(null)} testId="wizard-cancel">
      {translate("Cancel")}
    </Button>
  );
  let body: ReactElement;
  switch (wizard.step) {
    case "found":
      body = <FoundStep {...props} hits={wizard.hits} add={add} cancel={cancel} />;
      break;
    case "maker":
      body = <MakerStep {...props} state={wizard} add={add} cancel={cancel} />;
      break;
    case "plain":
      body = <PlainStep {...props} showAll={wizard.showAll} add={add} cancel={cancel} />;
      break;
    case "tcp":
      body = <NetworkStep {...props} state={wizard} add={add} />;
      break;
  }
  return (
    <section className="wizard" data-step={wizard.step} data-testid="add-machine">
      {body}
    </section>
  );
}

interface StepProps extends AddMachinePanelProps {
  add: (driverId: string, destination: Destination) => void;
  cancel?: ReactElement;
}

function FoundStep({ hits, drivers, add, cancel, setWizard }: StepProps & { hits: FoundHit[] }): ReactElement {
  return (
    <>
      <h3 className="wizard__heading">{translate(hits.length === 1 ? "This is what is plugged in" : "These are what is plugged in")}</h3>
      <ul className="wizard__ports">
        {hits.map((hit) => {
          const driver = drivers.find((d) => d.id === hit.driver) ?? null;
          // Nothing recognised the model: the port starts on the standard driver, and when that one
          // takes only the calibration figure the row says what the machine list will say of it.
          const guessed = hit.driver !== standardDriverId;
          const untested = guessed && driver !== null && driverForNewMachine(driver).demoted;
          const standIn = !guessed && driver !== null && driver.problem === null && driver.sendGate.kind === "calibration-only" ? substituteDriver(driver, drivers) : null;
          return (
            <li key={hit.queue.id} className="wizard__port" data-testid="found-hit">
              <div className="wizard__port-text">
                <div className="wizard__port-name">{driver?.label || hit.queue.label || hit.queue.id}</div>
                <div className="wizard__port-detail">
                  {hit.queue.label || hit.queue.id}
                  {hit.queue.detail ? ` · ${hit.queue.detail}` : ""}
                  {` — ${pickReasonText(hit.why, hit.token)}`}
                </div>
                {untested && driver !== null && (
                  <p className="wizard__note" data-testid="found-untested">
                    {translate(
                      "ZEFT has not tested a {model}, so this is set up as a standard HP-GL cutter — which cuts. Its own width limit is not applied; the blank you load is what guards the job.",
                      { model: driver.model.trim() || driver.label },
                    )}
                  </p>
                )}
                {standIn !== null && (
                  <p className="wizard__note" data-testid="found-untested">
                    {standIn.substituted
                      ? translate("ready to cut — as {driver}", { driver: standIn.driver.label || standIn.driver.id })
                      : translate("lays out and quotes — cutting not proved yet")}
                  </p>
                )}
              </div>
              <Button primary onClick={() => add(driverForNewMachine(driver).driverId, queueDestination(hit.queue))} testId="found-add">
                {translate("This is my plotter")}
              </Button>
            </li>
          );
        })}
      </ul>
      <Buttons>
        <Button onClick={() => setWizard(plainStep)} testId="wizard-different">
          {translate("Mine is a different machine…")}
        </Button>
        <Button onClick={() => setWizard(makerListStep)} testId="wizard-maker">
          {translate("Choose the maker and model…")}
        </Button>
        {cancel}
      </Buttons>
    </>
  );
}

function MakerStep({
  state,
  candidates,
  drivers,
  add,
  cancel,
  setWizard,
}: StepProps & { state: Extract<WizardStep, { step: "maker" }> }): ReactElement {
  const maker = makers.find((m) => m.id === state.makerId);
  if (maker === undefined) {
    return (
      <>
        <h3 className="wizard__heading">{translate("Which maker is the plotter?")}</h3>
        <input
          className="fields__in wizard__search"
          type="search"
          value={state.query}
          placeholder={translate("Maker or model, e.g. FC9000")}
          onChange={(e) => setWizard({ ...state, query: e.target.value })}
          data-testid="maker-search"
          autoFocus
        />
        <div className="wizard__makers">
          {searchMakers(state.query).map((m) => (
            <Button key={m.id} onClick={() => setWizard({ ...state, makerId: m.id, driverId: makerDriver(m, state.driverId) })} testId={`maker-${m.id}`}>
              {m.name}
            </Button>
          ))}
        </div>
        <Buttons>
          <Button onClick={() => setWizard(plainStep)} testId="wizard-back">
            {translate("Back")}
          </Button>
          {cancel}
        </Buttons>
      </>
    );
  }
  return <MakerPortsStep maker={maker} state={state} candidates={candidates} drivers={drivers} add={add} cancel={cancel} setWizard={setWizard} />;
}

function MakerPortsStep({
  maker,
  state,
  candidates,
  drivers,
  add,
  cancel,
  setWizard,
}: Pick<StepProps, "candidates" | "drivers" | "add" | "cancel" | "setWizard"> & {
  maker: Maker;
  state: Extract<WizardStep, { step: "maker" }>;
}): ReactElement {
  const [vendorProblem, setVendorProblem] = useState<string | null>(null);
  const models = makerModels(maker, drivers);
  // The chosen model, or the standard driver when the chosen one is not offered here.
  const chosen = models.find((d) => d.id === state.driverId) ?? models.find((d) => d.id === standardDriverId) ?? models[0] ?? null;
  const driverId = chosen?.id ?? state.driverId;
  const ports = portsForMaker(
    maker,
    candidates.filter((c) => !c.toFile).map((c) => c.queue),
  );
  const language = panelLanguage(driverId);
  const download = () => {
    setVendorProblem(null);
    openVendorPage(maker.id).catch((error: unknown) => setVendorProblem(reasonText(error)));
  };
  return (
    <>
      <h3 className="wizard__heading">{translate("{maker}: which port is it on?", { maker: maker.name })}</h3>
      <label className="wizard__model">
        <span className="fields__label">{translate("Model:")}</span>
        <select
          className="fields__in"
          value={driverId}
          onChange={(e) => setWizard({ ...state, driverId: e.target.value })}
          data-testid="maker-model"
        >
          {models.map((d) => (
            <option key={d.id} value={d.id}>
              {d.id === standardDriverId ? translate("another model — standard HP-GL") : d.label || d.id}
            </option>
          ))}
        </select>
      </label>
      {ports.length > 0 ? (
        <ul className="wizard__ports">
          {ports.map((port) => (
            <li key={port.id} className="wizard__port" data-testid="maker-port">
              <div className="wizard__port-text">
                <div className="wizard__port-name">
                  {port.label || port.id}
                  {port.detail ? ` · ${port.detail}` : ""}
                </div>
              </div>
              <Button onClick={() => add(driverForNewMachine(chosen).driverId, queueDestination(port))} testId="maker-port-add">
                {translate("Use this one")}
              </Button>
            </li>
          ))}
        </ul>
      ) : (
        <ol className="wizard__steps" data-testid="maker-steps">
          <li>
            {maker.connects === "virtual-com"
              ? translate("Install the USB driver that came with the plotter: it shows the machine as a COM port.")
              : translate("Install {maker}'s own driver for the plotter.", { maker: maker.name })}
            {maker.vendorPage && (
              <div className="wizard__step-action">
                <Button onClick={download} testId="maker-download">
                  {translate("Download the driver")}
                </Button>
                {vendorProblem !== null && (
                  <span className="wizard__problem" role="alert">
                    {vendorProblem}
                  </span>
                )}
              </div>
            )}
          </li>
          <li>{translate("Connect the cable and switch the plotter on — the port appears here by itself.")}</li>
          {language !== null && <li>{translate("On the plotter's panel set the command language to {lang}, not to auto-detect.", { lang: language })}</li>}
        </ol>
      )}
      <Buttons>
        <Button onClick={() => setWizard({ ...state, makerId: null })} testId="wizard-back">
          {translate("Back")}
        </Button>
        {cancel}
      </Buttons>
    </>
  );
}

function PlainStep({
  showAll,
  candidates,
  add,
  cancel,
  setWizard,
  onImported,
}: StepProps & { showAll: boolean }): ReactElement {
  const listed = showAll ? candidates : candidates.filter((c) => !c.toFile && c.printer === null);
  const hidden = candidates.length - listed.length;
  return (
    <>
      <h3 className="wizard__heading">{translate("Ports on this computer")}</h3>
      <p className="wizard__note">
        {listed.length > 0
          ? translate("Nothing here was recognised by name, so pick the one the plotter is on — its port usually says so.")
          : translate(
              "Nothing is plugged in that this computer reports as a printer or a COM port. A plotter on USB usually connects as a printer, so it has to be added in the system’s printer settings first; one on a COM cable or a USB-serial adapter appears here by its port name once the adapter's driver is installed.",
            )}
      </p>
      {listed.length > 0 && (
        <ul className="wizard__ports">
          {listed.map((c) => (
            <li key={c.queue.id} className="wizard__port" data-testid="plain-port">
              <div className="wizard__port-text">
                <div className="wizard__port-name">{c.queue.label || c.queue.id}</div>
                <div className="wizard__port-detail" data-warn={c.toFile || c.printer !== null ? "true" : undefined}>
                  {c.queue.detail || translate("no port reported")}
                  {c.toFile
                    ? translate(" — this queue writes to a file, so no film would move")
                    : c.printer !== null
                      ? translate(" — the name says this is a printer, not a cutter")
                      : ""}
                </div>
              </div>
              <Button
                disabled={c.toFile}
                onClick={() => add(driverForNewMachine(c.guess?.driver ?? null).driverId, queueDestination(c.queue))}
                testId="plain-port-add"
              >
                {translate("Use this one")}
              </Button>
            </li>
          ))}
        </ul>
      )}
      {!showAll && hidden > 0 && (
        <Buttons>
          <Button onClick={() => setWizard({ step: "plain", showAll: true })} testId="plain-show-all">
            {translate("Show every port ({n})", { n: candidates.length })}
          </Button>
        </Buttons>
      )}
      <SetUpSteps compact={listed.length > 0} />
      <Buttons>
        <Button onClick={() => setWizard(makerListStep)} testId="wizard-maker">
          {translate("Choose the maker and model…")}
        </Button>
        <Button onClick={() => setWizard(networkStep)} testId="wizard-network">
          {translate("It is on the network…")}
        </Button>
      </Buttons>
      <DriverFileImport onDone={onImported} />
      <Buttons>{cancel}</Buttons>
    </>
  );
}

function NetworkStep({ state, add, setWizard }: StepProps & { state: Extract<WizardStep, { step: "tcp" }> }): ReactElement {
  const destination = networkDestination(state.host, state.port);
  return (
    <>
      <h3 className="wizard__heading">{translate("Where is the plotter on the network?")}</h3>
      <div
        className="wizard__address"
        onKeyDown={(e) => {
          // Enter in either field adds the plotter, as the button does.
          if (e.key !== "Enter" || e.nativeEvent.isComposing || destination === null) return;
          e.preventDefault();
          add(standardDriverId, destination);
        }}
      >
        <label className="wizard__field">
          <span className="fields__label">{translate("Address")}</span>
          <input
            className="fields__in"
            type="text"
            value={state.host}
            placeholder="192.168.1.50"
            onChange={(e) => setWizard({ ...state, host: e.target.value })}
            data-testid="tcp-host"
            autoFocus
          />
        </label>
        <label className="wizard__field wizard__field--port">
          <span className="fields__label">{translate("Port")}</span>
          <input
            className="fields__in"
            type="text"
            inputMode="numeric"
            value={state.port}
            onChange={(e) => setWizard({ ...state, port: e.target.value })}
            data-testid="tcp-port"
          />
        </label>
      </div>
      <Buttons>
        <Button primary disabled={destination === null} onClick={() => destination && add(standardDriverId, destination)} testId="tcp-add">
          {translate("Add it")}
        </Button>
        <Button onClick={() => setWizard(plainStep)} testId="wizard-back">
          {translate("Back")}
        </Button>
      </Buttons>
      <p className="wizard__note">
        {translate("Nothing on a network announces itself as a cutter, so an address cannot be found for you. 9100 is the usual port.")}
      </p>
    </>
  );
}
