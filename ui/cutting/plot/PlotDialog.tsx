// The Cutting dialog: what will be cut, on which machine, measured by the
// plotter driver, with the one sentence that says what stops the cut. Sending
// and closing the cut record are added on top of this.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { useStore } from "zustand";
import { log } from "../../foundation/log";
import { notify } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { currentUnits, formatArea, formatLength, formatRollLength, formatSqft } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import type { CutScope } from "../../editor/engine/types";
import { cutScopeCounts } from "../../editor/cut/cutGeometry";
import { checkOverlaps } from "../../editor/cut/filmChecks";
import { geometryReady, loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { sessionStore } from "../../service/session";
import { plotDevices, plotDrivers, plotPreview } from "../bridge/commands";
import { plotAvailable } from "../bridge/plotCall";
import { PlotFailure, plotFailedCode, plotUnavailableCode } from "../bridge/plotFailure";
import type { DeviceSummary, DriverSummary, PlotPreview } from "../bridge/types";
import {
  buildPlotJob,
  cutOrderWords,
  driverInUse,
  filmFigures,
  loadPlotDialogSettings,
  offFilmCheck,
  savePlotDialogSettings,
  segmentedCuttingStore,
  stripLabel,
  stripLengthsMm,
  stripSelectLabel,
  stripSelectTitle,
  type PlotDialogSettings,
} from "../job";
import type { Machine } from "../machines/machine";
import { destinationText, machineName, placementOffset } from "../machines/machineFunctions";
import { machinesStore } from "../machines/machinesStore";
import { CutPreview } from "../preview/CutPreview";
import { layoutSentNotice, printLayoutFor, printOrientationStore, type PrintOrientation } from "../print";
import { pickPlotterPort, portCandidates } from "../ports/recognition";
import { autoSetUpMachine, repairMachines } from "../ports/setUp";
import { blockingReason } from "./blocking";

export interface PlotTab {
  title: string;
  projectId: string | null;
}

export interface PlotDialogProps {
  engine: EditorEngine | null;
  tab: PlotTab | null;
  onClose(): void;
  /** Opens the plotter set-up by hand (the cutting devices dialog). */
  onSetUp(): void;
}

export const noShellDriversText = "This build has no native shell behind it, so there are no plotter drivers to list. Measuring the job still works.";
export const pageLengthCode = "ZEFT_PLOT_OVER_PAGE_LENGTH";
export const previewDelayMs = 250;
export const autoSetUpRetryMs = 2500;
export const queueWatchFirstMs = 1000;
export const queueWatchMs = 2500;
/** Lead-in past which the dialog says how much film is wound before the first cut, inches. */
export const longLeadInIn = 12;

function driversProblem(error: unknown): string {
  if (error instanceof PlotFailure && error.code === plotUnavailableCode) return error.message;
  const message = error instanceof Error ? error.message : String(error);
  return translate("The driver list could not be read — {message}", { message });
}

function asFailure(error: unknown): PlotFailure {
  if (error instanceof PlotFailure) return error;
  return new PlotFailure(plotFailedCode, error instanceof Error ? error.message : String(error));
}

function initialScope(engine: EditorEngine | null): CutScope | null {
  if (engine === null) return null;
  const counts = cutScopeCounts(engine);
  if (counts.selection > 0) return "selection";
  if (counts.blank > 0) return "blank";
  return null;
}

function scopeLabel(scope: CutScope): string {
  return translate(scope === "blank" ? "the parts on the blank" : "the parts I selected");
}

export function PlotDialog({ engine, tab, onClose, onSetUp }: PlotDialogProps): ReactElement {
  useLanguage();
  const open = useRef(true);
  const [drivers, setDrivers] = useState<DriverSummary[] | null>(null);
  const [devices, setDevices] = useState<DeviceSummary[] | null>(null);
  const [driversError, setDriversError] = useState<string | null>(null);
  const [scope, setScope] = useState<CutScope | null>(() => initialScope(engine));
  const [settings, setSettings] = useState<PlotDialogSettings>(loadPlotDialogSettings);
  const [docVersion, setDocVersion] = useState(0);
  const [preview, setPreview] = useState<PlotPreview | null>(null);
  const [failure, setFailure] = useState<PlotFailure | null>(null);
  const [pending, setPending] = useState(false);
  const [overlaps, setOverlaps] = useState<string | null>(null);
  const [more, setMore] = useState(false);
  // The film area needs the polygon module; the figures are drawn again once it is there.
  const [, setGeometry] = useState(geometryReady);
  const sheet = useStore(printOrientationStore, (s) => s.orientation);
  const machines = useStore(machinesStore, (s) => s.machines);
  const activeId = useStore(machinesStore, (s) => s.activeId);
  const segmented = useStore(segmentedCuttingStore);
  const legal = sessionStore((s) => s.legalBlocking);
  const machine: Machine | null = machines.find((m) => m.id === activeId) ?? machines[0] ?? null;

  const change = (changes: Partial<PlotDialogSettings>) => setSettings(savePlotDialogSettings(changes));

  useEffect(() => {
    if (geometryReady()) return;
    void loadGeometryEngine()
      .then(() => open.current && setGeometry(true))
      .catch(() => {});
  }, []);

  // Opening: the two lists, the repair of moved machines, and the automatic set-up.
  useEffect(() => {
    open.current = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    if (!plotAvailable()) {
      setDrivers([]);
      setDevices([]);
      setDriversError(translate(noShellDriversText));
    } else {
      void (async () => {
        try {
          const list = await plotDrivers();
          if (open.current) setDrivers(list);
        } catch (error) {
          if (!open.current) return;
          setDrivers([]);
          setDriversError(driversProblem(error));
        }
      })();
      void (async () => {
        try {
          const list = await plotDevices();
          if (open.current) setDevices(list);
        } catch {
          if (open.current) setDevices([]);
        }
      })();
      void repairMachines();
      const trySetUp = async () => {
        if (!open.current || machinesStore.getState().machines.length > 0) return;
        const pick = await autoSetUpMachine({ allow: "any" });
        if (!open.current) return;
        if (pick !== null) {
          // The new machine's queue must be in the list the reasons are judged by.
          void plotDevices()
            .then((list) => open.current && setDevices(list))
            .catch(() => {});
        } else if (machinesStore.getState().machines.length === 0) {
          timer = setTimeout(() => void trySetUp(), autoSetUpRetryMs);
        }
      };
      void trySetUp();
    }
    return () => {
      open.current = false;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, []);

  // Watching the machine's print queue while it is missing.
  const destination = machine?.destination ?? null;
  const watchedQueue =
    machine !== null && destination !== null && destination.kind === "queue" && machine.setByZeft !== true && devices !== null && plotAvailable()
      ? devices.some((d) => d.id === destination.queue)
        ? null
        : destination.queue
      : null;
  const devicesRef = useRef(devices);
  devicesRef.current = devices;
  const driversRef = useRef(drivers);
  driversRef.current = drivers;
  const machineId = machine?.id ?? null;
  useEffect(() => {
    if (watchedQueue === null || machineId === null) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const atStart = new Set((devicesRef.current ?? []).map((d) => d.id));
    const round = async () => {
      try {
        const list = await plotDevices();
        let driverList = driversRef.current ?? [];
        if (driversRef.current === null || driversRef.current.length === 0) {
          driverList = await plotDrivers();
          if (stopped || !open.current) return;
          setDrivers(driverList);
          setDriversError(null);
        }
        if (stopped || !open.current) return;
        if (list.some((d) => d.id === watchedQueue)) {
          setDevices(list);
          return;
        }
        const queues = list.filter((d) => d.kind === "queue");
        const appeared = queues.filter((d) => !atStart.has(d.id)).map((d) => d.id);
        const { pick } = pickPlotterPort(portCandidates(queues, driverList, []), appeared, queues);
        if (pick !== null && pick.why !== "only") {
          machinesStore.getState().update(machineId, { destination: { kind: "queue", queue: pick.port.id, detail: pick.port.detail } });
          setDevices(list);
          return;
        }
      } catch {
        // the next round looks again
      }
      if (!stopped && open.current) timer = setTimeout(() => void round(), queueWatchMs);
    };
    timer = setTimeout(() => void round(), queueWatchFirstMs);
    return () => {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [watchedQueue, machineId]);

  const built = useMemo(
    () =>
      engine !== null && scope !== null && drivers !== null
        ? buildPlotJob({ editor: engine, machine, drivers, settings, segmented, scope, devices: devices ?? [] })
        : null,
    // docVersion: the document changed under the dialog (parts moved onto the film).
    [engine, scope, drivers, devices, machine, settings, segmented.on, segmented.stepMm, docVersion],
  );

  // The preview, 250 ms after the last change of the job; a newer job cancels the wait.
  const previewSeq = useRef(0);
  const job = built?.job ?? null;
  useEffect(() => {
    const seq = ++previewSeq.current;
    if (job === null) {
      setPreview(null);
      setFailure(null);
      setPending(false);
      return;
    }
    setPending(true);
    const timer = setTimeout(() => {
      void (async () => {
        try {
          const reply = await plotPreview(job);
          if (!open.current || seq !== previewSeq.current) return;
          setPreview(reply);
          setFailure(null);
          for (const w of reply.warnings) {
            if (w.code !== pageLengthCode) log.info("plot warning", { code: w.code, message: w.message });
          }
        } catch (error) {
          if (!open.current || seq !== previewSeq.current) return;
          setPreview(null);
          setFailure(asFailure(error));
        }
        setPending(false);
      })();
    }, previewDelayMs);
    return () => clearTimeout(timer);
  }, [job]);

  // Overlaps, marked on the film by the check itself.
  useEffect(() => {
    if (engine === null || scope === null) {
      setOverlaps(null);
      return;
    }
    let current = true;
    void checkOverlaps(engine, { select: false, quiet: true, whole: scope !== "selection" })
      .then((check) => {
        if (!current || !open.current) return;
        setOverlaps(check.pairs > 0 ? translate("{n} overlapping pair(s) — worst shares {area}.", { n: check.pairs, area: formatArea(check.worstSqIn, "small") }) : null);
      })
      .catch(() => {
        if (current) setOverlaps(null);
      });
    return () => {
      current = false;
    };
  }, [engine, scope, docVersion]);

  const counts = useMemo(() => (engine !== null ? cutScopeCounts(engine) : { selection: 0, blank: 0 }), [engine, docVersion]);
  const blank = engine?.currentBlank() ?? null;
  const offFilm = engine !== null && scope !== null ? offFilmCheck(engine, scope, settings.atDrawnPosition) : null;
  const blocking = blockingReason({
    document: engine !== null,
    legal,
    scope,
    scopeCount: scope === null ? 0 : counts[scope],
    driversError,
    machine,
    drivers,
    devices,
    hasBlank: blank !== null && blank.heightIn > 0,
    offFilm,
    preview,
    failure,
    pending,
  });
  const driver = driverInUse(machine, drivers ?? [], settings.driverId)?.driver ?? null;
  const figures = engine !== null && scope !== null && counts[scope] > 0
    ? filmFigures(engine, scope, settings.copies, { previewFeedIn: preview?.stats.feedIn ?? null, intended: built?.intended.contours ?? null })
    : null;

  const moveOntoFilm = () => {
    if (engine === null || scope === null) return;
    engine.placeCutOnBlank(scope);
    setDocVersion((n) => n + 1);
  };

  const machineText = (): string | null => {
    if (machine === null) return null;
    const label = driver?.label || machine.driverId;
    return `${label} · ${destinationText(machine.destination)}`;
  };

  const printLayout = useCallback(async () => {
    if (engine === null || scope === null) return;
    if ((built?.intended.contours.length ?? engine.cutGeometry(scope).contours.length) === 0) {
      notify("There is nothing to print — no parts in this job.", "warn");
      return;
    }
    const datum = driver?.acrossDatum ?? "bottom";
    const result = await printLayoutFor(
      engine,
      scope,
      {
        title: tab ? `${tab.title}.svg` : translate("Untitled"),
        scopeLabel: scopeLabel(scope),
        machine: machineText(),
        copies: settings.copies,
        filmSqft: figures?.areaSqft ?? null,
        datum,
        system: currentUnits(),
        oneSheet: settings.printOneSheet,
        onWarn: (s) => notify(s, "warn"),
        onProblem: (s) => notify(s, "warn"),
      },
      settings.atDrawnPosition ? undefined : (contours, b) => placementOffset(contours, { atYIn: b.atYIn, heightIn: b.heightIn }, datum),
    );
    if (result === null) return;
    if (result.parts === 0) notify("There is nothing to print — no parts in this job.", "warn");
    else notify(layoutSentNotice(result), "success");
  }, [engine, scope, built, driver, tab, settings, figures, machine]);

  const blankHint = blank
    ? translate("Everything lying on {material}, {length} × {width}. Parts on another sheet are not sent.", {
        material: blank.material.trim() !== "" ? blank.material : translate("the active blank"),
        length: formatLength(blank.widthIn, "normal"),
        width: formatLength(blank.heightIn, "normal"),
      })
    : translate("No blank set — Layout → Material Blanks.");
  const pageLength = preview?.warnings.some((w) => w.code === pageLengthCode) === true;
  const leadIn = preview !== null && preview.stats.leadInIn > longLeadInIn && settings.atDrawnPosition && offFilm?.where == null;
  const locked = built?.lockedSkipped ?? 0;

  return (
    <div
      className="modal"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      data-testid="plot-backdrop"
    >
      <div className="dlg plot" role="dialog" aria-modal="true" aria-label={translate("Cutting")}>
        <div className="dlg__title">
          <span>{translate("Cutting")}</span>
          <span className="dlg__spacer" />
          <button type="button" className="dlg__x" title={translate("Close")} onClick={onClose} data-testid="plot-x">
            ×
          </button>
        </div>
        <div className="dlg__body plot__body">
          <fieldset className="plot__scope">
            <legend className="plot__heading">{translate("What are we cutting?")}</legend>
            <label className="plot__choice" title={blankHint}>
              <input
                type="radio"
                name="plot-scope"
                checked={scope === "blank"}
                disabled={blank === null}
                onChange={() => setScope("blank")}
                data-testid="plot-scope-blank"
              />
              <span>{translate("The parts on the blank")}</span>
              <span className="plot__count">{translate("{n} part(s)", { n: counts.blank })}</span>
            </label>
            <label
              className="plot__choice"
              title={counts.selection > 0 ? translate("Exactly what is selected on the canvas.") : translate("Nothing is selected on the canvas.")}
            >
              <input
                type="radio"
                name="plot-scope"
                checked={scope === "selection"}
                disabled={counts.selection === 0}
                onChange={() => setScope("selection")}
                data-testid="plot-scope-selection"
              />
              <span>{translate("The parts I selected")}</span>
              <span className="plot__count">{translate("{n} part(s)", { n: counts.selection })}</span>
            </label>
          </fieldset>

          {machines.length === 0 ? (
            <div className="plot__looking" data-testid="plot-looking">
              <span>{translate("Looking for the plotter… Switch it on and plug it in.")}</span>
              <button type="button" className="btn btn--small" onClick={onSetUp} data-testid="plot-set-up">
                {translate("Set up by hand")}
              </button>
            </div>
          ) : (
            machines.length > 1 && (
              <label className="fields__row">
                <span className="fields__label">{translate("Plotter")}</span>
                <select
                  className="fields__in"
                  value={machine?.id ?? ""}
                  onChange={(e) => machinesStore.getState().setActive(e.target.value)}
                  data-testid="plot-machine"
                >
                  {machines.map((m) => (
                    <option key={m.id} value={m.id}>
                      {machineName(m, drivers?.find((d) => d.id === m.driverId) ?? null)}
                    </option>
                  ))}
                </select>
              </label>
            )
          )}

          <label className="fields__row">
            <span className="fields__label">{translate("Copies")}</span>
            <input
              className="fields__in plot__copies"
              type="number"
              min={1}
              max={999}
              value={settings.copies}
              onChange={(e) => change({ copies: e.target.value === "" ? 1 : Number(e.target.value) })}
              data-testid="plot-copies"
            />
          </label>

          {figures !== null && (
            <dl className="plot__figures" data-testid="plot-figures">
              <div>
                <dt>{translate("Parts")}</dt>
                <dd>{figures.partsText}</dd>
              </div>
              <div>
                <dt>{translate("Size")}</dt>
                <dd>{figures.sizeText}</dd>
              </div>
              <div>
                <dt>{translate("Film")}</dt>
                <dd>
                  {formatRollLength(figures.yards)}
                  {figures.areaSqft !== null && ` · ${formatSqft(figures.areaSqft)}`}
                </dd>
              </div>
            </dl>
          )}

          {built !== null && blank !== null && (
            <div className="plot__preview">
              <CutPreview
                contours={built.intended.contours}
                order={preview?.order ?? null}
                blank={{ widthIn: blank.widthIn, heightIn: blank.heightIn, atYIn: blank.atYIn }}
                copies={built.job.settings.copies}
                strideIn={preview?.stats.copyStrideIn ?? 0}
                offsetIn={built.intended.offset}
                maxHeight={200}
              />
            </div>
          )}

          <details className="plot__more" open={more} onToggle={(e) => setMore((e.target as HTMLDetailsElement).open)}>
            <summary data-testid="plot-more">{translate("More")}</summary>
            <label className="fields__row">
              <span className="fields__label">{translate("Cut order")}</span>
              <select
                className="fields__in"
                value={settings.sort}
                title={cutOrderWords().find((w) => w.sort === settings.sort)?.hint}
                onChange={(e) => change({ sort: e.target.value as PlotDialogSettings["sort"] })}
                data-testid="plot-sort"
              >
                {cutOrderWords().map((w) => (
                  <option key={w.sort} value={w.sort} title={w.hint}>
                    {w.label}
                  </option>
                ))}
              </select>
            </label>
            <label className="plot__check">
              <input type="checkbox" checked={settings.atDrawnPosition} onChange={(e) => change({ atDrawnPosition: e.target.checked })} data-testid="plot-drawn" />
              <span>{translate("Cut where the parts lie on the blank")}</span>
            </label>
            <label className="plot__check">
              <input
                type="checkbox"
                checked={settings.crossCut}
                disabled={driver !== null && !driver.crossCut}
                onChange={(e) => change({ crossCut: e.target.checked })}
                data-testid="plot-cross-cut"
              />
              <span>{translate("Cross cut at the end")}</span>
            </label>
            <label className="plot__check">
              <input type="checkbox" checked={settings.printOneSheet} onChange={(e) => change({ printOneSheet: e.target.checked })} data-testid="plot-one-sheet" />
              <span>{translate("Print the layout on one sheet")}</span>
            </label>
            <label className="fields__row">
              <span className="fields__label">{translate("Sheet:")}</span>
              <select className="fields__in" value={sheet} onChange={(e) => printOrientationStore.getState().set(e.target.value as PrintOrientation)} data-testid="plot-sheet">
                <option value="auto">{translate("automatic")}</option>
                <option value="portrait">{translate("portrait")}</option>
                <option value="landscape">{translate("landscape")}</option>
              </select>
            </label>
          </details>

          <div className="plot__notes" data-testid="plot-notes">
            {failure !== null && <p className="plot__note">{failure.message}</p>}
            {pageLength && (
              <p className="plot__note plot__note--warn" data-testid="plot-page-length">
                {translate(
                  "This job is longer than the plotter's PAGE LENGTH — it may cut only the start. Set PAGE LENGTH on the plotter's panel to its maximum first.",
                )}
              </p>
            )}
            {leadIn && (
              <p className="plot__note" data-testid="plot-lead-in">
                {translate("The plotter winds {len} of film before the first cut.", { len: formatLength(preview!.stats.leadInIn, "normal") })}
              </p>
            )}
            {locked > 0 && (
              <p className="plot__note" data-testid="plot-locked">
                {translate("{n} locked object(s) will not be cut.", { n: locked })} {translate("Arrange → Unlock Object.")}
              </p>
            )}
            {overlaps !== null && (
              <p className="plot__note plot__note--warn" data-testid="plot-overlaps">
                {overlaps} {translate("Marked in red on the film.")}
              </p>
            )}
            {blocking !== null && (
              <div className="plot__blocked" role="status" data-testid="plot-blocked">
                <p>{blocking.text}</p>
                {blocking.move && (
                  <button
                    type="button"
                    className="btn btn--small"
                    title={translate(
                      "Moves the parts this job would cut onto the active blank, by the shortest move that puts every one of them on the film. One undo step.",
                    )}
                    onClick={moveOntoFilm}
                    data-testid="plot-move-onto-film"
                  >
                    {translate("Move onto the film")}
                  </button>
                )}
              </div>
            )}
          </div>
        </div>
        <div className="dlg__foot">
          <button type="button" className="btn" disabled={engine === null || scope === null} onClick={() => void printLayout()} data-testid="plot-print">
            {translate("Print layout")}
          </button>
          {segmented.on && (
            <select
              className="fields__in plot__strips"
              aria-label={translate(stripSelectLabel)}
              title={translate(stripSelectTitle)}
              value={segmented.stepMm}
              onChange={(e) => segmented.setStepMm(Number(e.target.value))}
              data-testid="plot-strips"
            >
              {stripLengthsMm.map((mm) => (
                <option key={mm} value={mm}>
                  {stripLabel(mm)}
                </option>
              ))}
            </select>
          )}
          <span className="dlg__spacer" />
          <button type="button" className="btn" onClick={onClose} data-testid="plot-close">
            {translate("Close")}
          </button>
          <button type="button" className="btn btn--primary" disabled={blocking !== null || built === null} data-testid="plot-cut">
            {translate("Cut the job")}
          </button>
        </div>
      </div>
    </div>
  );
}
