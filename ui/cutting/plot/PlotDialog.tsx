// The Cutting dialog: what will be cut, on which machine, measured by the
// plotter driver, with the one sentence that says what stops the cut; the
// send with its cut record and progress, the problem panel after it, and the
// record closed as done when the dialog closes.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { useStore } from "zustand";
import { DialogFrame } from "../../foundation/DialogFrame";
import { log } from "../../foundation/log";
import { noticeStore, notify } from "../../foundation/notices";
import { decimalText, translate } from "../../foundation/translate";
import { currentUnits } from "../../foundation/units";
import { areaShown, lengthShown, measureShown, rollLengthShown, sqftShown } from "../../foundation/shownUnits";
import { useLanguage } from "../../foundation/useLanguage";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import type { CutScope } from "../../editor/engine/types";
import { cutScopeCounts } from "../../editor/cut/cutGeometry";
import { checkOverlaps } from "../../editor/cut/filmChecks";
import { materialShown } from "../../editor/blanks/materialBlank";
import { geometryReady, loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { sessionStore } from "../../service/session";
import { onPlotProgress, plotDevices, plotDrivers, plotPreview, plotSend } from "../bridge/commands";
import { plotAvailable } from "../bridge/plotCall";
import { PlotFailure, plotFailedCode, plotUnavailableCode } from "../bridge/plotFailure";
import type { DeviceSummary, DriverSummary, PlotPreview, PlotProgress } from "../bridge/types";
import {
  buildPlotJob,
  cutOrderWords,
  filmFigures,
  offFilmCheck,
  plotDialogSettingsFor,
  rememberJobCopies,
  savePlotDialogSettings,
  segmentedCuttingStore,
  stripLabel,
  stripLengthsMm,
  stripSelectLabel,
  stripSelectTitle,
  type PlotDialogSettings,
} from "../job";
import type { Machine } from "../machines/machine";
import { destinationText, driverInUse, machineChoices, machineDevice, placementOffset } from "../machines/machineFunctions";
import { machinesStore } from "../machines/machinesStore";
import { CutPreview } from "../preview/CutPreview";
import { layoutSentNotice, printLayoutFor, printOrientationStore, type PrintOrientation } from "../print";
import { pickPlotterPort, portCandidates } from "../ports/recognition";
import { autoSetUpMachine, repairMachines } from "../ports/setUp";
import { CutProblemPanel } from "../problem/CutProblemPanel";
import { repathFixText, repathMachine } from "../problem/repath";
import { closeCutJob, openCutJob, type CutJob } from "../records/cutRecords";
import { recordCutPicture } from "../records/cutPicture";
import { cutSheetMemory, sentJobMemory } from "../records/memories";
import type { SentFacts } from "../records/problemReport";
import { refusalText } from "../bridge/refusals";
import { blockingReason, failureText } from "./blocking";
import {
  clearFailedSendNotices,
  clockTime,
  cutRecordKey,
  failedSendText,
  feedYards,
  nothingLeftText,
  nothingSentText,
  notLoggedText,
  repeatBookedText,
  rememberFailedSendNotice,
  repeatSentText,
  sendAttemptId,
  sendingNote,
  sentText,
  stopHintText,
} from "./sending";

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
export const unreachableCode = "ZEFT_PLOT_DEVICE_UNREACHABLE";
/** How long the note shows the full share after the plotter took the job, before the sent state. */
export const sentHoldMs = 250;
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

/** Everything the dialog holds about its sends. */
interface SendState {
  sending: boolean;
  progress: Pick<PlotProgress, "sent" | "total"> | null;
  /** The sentence the last attempt ended with. */
  outcome: string | null;
  /** The time of an earlier send of the same stream, while the repeat question is shown. */
  repeatAt: number | null;
  /** The cut record still open, with the film booked when it was sent. */
  record: CutJob | null;
  bookedYards: number | null;
  bookedSqft: number | null;
  /** The id of the last send's record, kept after the record itself was closed. */
  rememberedJobId: string | null;
  /** A send of this dialog succeeded: {bytes, seconds}. */
  sent: { bytes: number; seconds: number } | null;
  /** The last successful send, for a problem report. */
  lastSend: SentFacts | null;
  /** How the last successful send was delivered, and to which machine (for marking it proven). */
  delivered: { delivery: string | null; machineId: string } | null;
  /** The failed send's "{code}: {message}". */
  sendError: string | null;
  /** The problem panel: opened after a failed send (with what was fixed) or by the operator. */
  panel: { failed: boolean; fixed: string | null; key: number } | null;
}

const idle: SendState = {
  sending: false,
  progress: null,
  outcome: null,
  repeatAt: null,
  record: null,
  bookedYards: null,
  bookedSqft: null,
  rememberedJobId: null,
  sent: null,
  lastSend: null,
  delivered: null,
  sendError: null,
  panel: null,
};

/** How far the contours reach along the roll, inches; null without a point. */
function alongRollIn(contours: ReadonlyArray<{ points: ReadonlyArray<readonly [number, number]> }>): number | null {
  let min = Infinity;
  let max = -Infinity;
  for (const c of contours) {
    for (const [x] of c.points) {
      min = Math.min(min, x);
      max = Math.max(max, x);
    }
  }
  return min === Infinity ? null : max - min;
}

function shifted<C extends { points: Array<[number, number]> }>(contours: readonly C[], [dx, dy]: readonly [number, number]): C[] {
  if (dx === 0 && dy === 0) return [...contours];
  return contours.map((c) => ({ ...c, points: c.points.map(([x, y]): [number, number] => [x + dx, y + dy]) }));
}

export function PlotDialog({ engine, tab, onClose, onSetUp }: PlotDialogProps): ReactElement {
  useLanguage();
  const open = useRef(true);
  const [drivers, setDrivers] = useState<DriverSummary[] | null>(null);
  const [devices, setDevices] = useState<DeviceSummary[] | null>(null);
  const [driversError, setDriversError] = useState<string | null>(null);
  const [scope, setScope] = useState<CutScope | null>(() => initialScope(engine));
  const [settings, setSettings] = useState<PlotDialogSettings>(() => plotDialogSettingsFor(engine));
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

  const change = (changes: Partial<PlotDialogSettings>) => {
    const saved = savePlotDialogSettings(changes);
    // The copies stay this document's: what is stored for them is not what a new job starts with.
    const copies = "copies" in changes ? saved.copies : settings.copies;
    rememberJobCopies(engine, copies);
    setSettings({ ...saved, copies });
  };
  const [send, setSend] = useState<SendState>(idle);
  const sendRef = useRef(send);
  sendRef.current = send;
  const attemptRef = useRef(0);
  const panelKey = useRef(0);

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
          const failed = asFailure(error);
          // The code goes to the log (and a problem report); the dialog says it in words.
          log.warn("plot preview refused", { code: failed.code, message: failed.message });
          setPreview(null);
          setFailure(failed);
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
        setOverlaps(check.pairs > 0 ? translate("{n} overlapping pair(s) — worst shares {area}.", { n: check.pairs, area: areaShown(check.worstSqIn, "small") }) : null);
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
      // The parts print where they are cut: the job's own offset for the same contours.
      built !== null
        ? () => built.intended.offset
        : settings.atDrawnPosition
          ? undefined
          : (contours, b) => placementOffset(contours, { atYIn: b.atYIn, heightIn: b.heightIn }, datum),
    );
    if (result === null) return;
    if (result.parts === 0) notify("There is nothing to print — no parts in this job.", "warn");
    else if (result.printed) notify(layoutSentNotice(result), "success");
  }, [engine, scope, built, driver, tab, settings, figures, machine]);

  // What a send reads when it runs: the dialog as it is at that moment.
  const latest = useRef({ engine, tab, scope, machine, drivers, devices, settings, segmented, built, figures, driver, blocking });
  latest.current = { engine, tab, scope, machine, drivers, devices, settings, segmented, built, figures, driver, blocking };

  const cut = useCallback(async (skipQuestion: boolean, afterFix = false) => {
    const now = latest.current;
    const s = sendRef.current;
    if (now.blocking !== null || now.built === null || now.engine === null || now.scope === null || now.machine === null || now.tab === null) return;
    if (s.sending || (s.sent !== null && !afterFix)) return;
    const attempt = ++attemptRef.current;
    const current = () => open.current && attemptRef.current === attempt;
    const update = (change: Partial<SendState>) => {
      if (current()) setSend((old) => ({ ...old, ...change }));
    };
    const { engine: editor, scope: cutScope, tab: cutTab, machine: cutMachine } = now;
    const attemptId = sendAttemptId();
    // 1. Sending, with nothing left of the last attempt on screen.
    setSend((old) => ({ ...old, sending: true, outcome: null, panel: null, repeatAt: null, progress: null, sent: null, sendError: null }));
    let stopFollowing: (() => void) | null = null;
    try {
      // 2. The job as the drawing is now.
      const rebuilt = buildPlotJob({
        editor,
        machine: cutMachine,
        drivers: now.drivers ?? [],
        settings: now.settings,
        segmented: now.segmented,
        scope: cutScope,
        devices: now.devices ?? [],
      });
      if (rebuilt === null) {
        update({ outcome: translate(nothingLeftText) });
        return;
      }
      const job = rebuilt.job;
      // 3. A fresh SHA-256 for exactly this stream.
      let fresh: PlotPreview;
      try {
        fresh = await plotPreview(job);
      } catch (error) {
        if (!current()) return;
        const failed = asFailure(error);
        setPreview(null);
        setFailure(failed);
        log.warn("plot preview refused", { code: failed.code, message: failed.message });
        update({ outcome: translate(nothingSentText, { why: refusalText(failed) }) });
        return;
      }
      if (!current()) return;
      // 4. The driver takes production jobs.
      if (fresh.sendGate.kind !== "allowed") {
        update({ outcome: translate(nothingSentText, { why: fresh.sendGate.reason }) });
        return;
      }
      // 5. The film this cut books.
      const yards = feedYards(fresh.stats.feedIn);
      if (!geometryReady()) await loadGeometryEngine().catch(() => {});
      if (!current()) return;
      const sqft = filmFigures(editor, cutScope, job.settings.copies, { previewFeedIn: fresh.stats.feedIn, intended: rebuilt.intended.contours }).areaSqft;
      // 6. The same stream sent within the hour asks first.
      if (!skipQuestion) {
        const earlier = sentJobMemory.lookup(fresh.sha256);
        if (earlier !== null) {
          update({ repeatAt: earlier });
          return;
        }
      }
      // 7. The record comes first: no record, no send.
      const filename = `${cutTab.title}.svg`;
      const blankNow = editor.currentBlank();
      const opened = await openCutJob({
        fingerprint: sessionStore.getState().fingerprint,
        driverId: job.driver_id,
        filename,
        projectId: cutTab.projectId,
        layoutId: null,
        libraryName: null,
        patternName: cutTab.title,
        materialUsedYd: yards,
        materialRollId: blankNow?.materialRollId ?? null,
        areaSqft: sqft,
        copies: job.settings.copies,
        idempotencyKey: cutRecordKey(fresh.sha256, attemptId),
      });
      if (!current()) return;
      if (opened.job === null) {
        update({ outcome: opened.error !== null ? translate(opened.error) : translate(notLoggedText) });
        return;
      }
      const record = opened.job;
      update({ record, bookedYards: yards, bookedSqft: sqft, rememberedJobId: record.id });
      // 8. The picture of the cut and its printable sheet.
      if (blankNow !== null) {
        const placed = rebuilt.intended.contours.length > 0
          ? shifted(rebuilt.intended.contours, rebuilt.intended.offset)
          : shifted(job.contours, job.settings.move_offset_in ?? [0, 0]);
        const printBlank = { widthIn: blankNow.widthIn, heightIn: blankNow.heightIn, atYIn: blankNow.atYIn };
        recordCutPicture(record.id, placed, printBlank);
        const label = rebuilt.driver.label || cutMachine.driverId;
        cutSheetMemory.remember(record.id, {
          contours: placed,
          blank: printBlank,
          title: filename,
          scopeLabel: scopeLabel(cutScope),
          machine: `${label} · ${destinationText(cutMachine.destination)}`,
          material: blankNow.material.trim() === "" ? null : materialShown(blankNow.material),
          copies: job.settings.copies,
          filmSqft: sqft,
          datum: rebuilt.driver.acrossDatum ?? "bottom",
          system: currentUnits(),
          oneSheet: now.settings.printOneSheet,
        });
      }
      // 9. The progress of this stream.
      stopFollowing = onPlotProgress((p) => {
        if (p.job !== "" && p.job !== fresh.sha256) return;
        update({ progress: { sent: p.sent, total: p.total } });
      });
      // 10. The send.
      const started = Date.now();
      try {
        const result = await plotSend(job, machineDevice(cutMachine), fresh.sha256);
        const seconds = (Date.now() - started) / 1000;
        sentJobMemory.record(fresh.sha256);
        // This machine cut: an earlier failure of it is no longer news.
        clearFailedSendNotices(cutMachine.id, (id) => noticeStore.getState().dismiss(id));
        if (!current()) return;
        // Every byte was taken, whether or not the last progress event has reached the page yet:
        // the note shows the full share before the sent state replaces it.
        stopFollowing?.();
        stopFollowing = null;
        update({ progress: { sent: result.bytesWritten, total: result.bytesWritten } });
        await new Promise((resolve) => setTimeout(resolve, sentHoldMs));
        if (!current()) return;
        update({
          sent: { bytes: result.bytesWritten, seconds },
          lastSend: { bytes: result.bytesWritten, transport: result.transport, delivery: result.delivery },
          delivered: { delivery: result.delivery, machineId: cutMachine.id },
        });
        log.info("cut sent", { job: record.id, bytes: result.bytesWritten, delivery: result.delivery });
      } catch (error) {
        // 11. A failed send: the record closes as failed, and the panel offers to tell ZEFT.
        const failed = asFailure(error);
        const errorText = `${failed.code}: ${failed.message}`;
        if (!current()) return;
        const closed = await closeCutJob(record, "failed", yards, errorText);
        if (!current()) return;
        update({ record: null, sendError: errorText });
        let port: string | null = null;
        if (failed.code === unreachableCode) {
          port = await repathMachine(cutMachine);
          if (!current()) return;
        }
        const key = ++panelKey.current;
        update({ panel: { failed: true, fixed: port === null ? null : repathFixText(port), key } });
        if (port !== null) {
          log.info("send unreachable; switched path", { port });
          return;
        }
        const text = failedSendText(failed.code, failed.message, job.driver_id, closed.queued);
        update({ outcome: text });
        rememberFailedSendNotice(cutMachine.id, notify(text, "error"));
      }
    } finally {
      // 12. In every case.
      stopFollowing?.();
      update({ sending: false });
    }
  }, []);

  /** Closing: an open record is closed as done, and a machine that took a written job is proven. */
  const close = () => {
    const s = sendRef.current;
    if (s.sending) return;
    attemptRef.current += 1;
    if (s.record !== null) {
      void closeCutJob(s.record, "done", s.bookedYards ?? figures?.yards ?? null, null, false).catch(() => {});
      if (s.delivered !== null && s.delivered.delivery === "written") {
        const sentTo = machinesStore.getState().machines.find((m) => m.id === s.delivered!.machineId);
        if (sentTo !== undefined && sentTo.proven === null) machinesStore.getState().update(sentTo.id, { proven: new Date().toISOString() });
      }
    }
    onClose();
  };

  const canCut = blocking === null && built !== null && tab !== null && machine !== null && !send.sending;

  const openProblem = () => {
    const key = ++panelKey.current;
    setSend((old) => ({ ...old, panel: { failed: false, fixed: null, key } }));
  };

  const blankHint = blank
    ? translate("Everything lying on {material}, {length} × {width}. Parts on another sheet are not sent.", {
        material: blank.material.trim() !== "" ? materialShown(blank.material) : translate("the active blank"),
        length: lengthShown(blank.widthIn, "normal"),
        width: lengthShown(blank.heightIn, "normal"),
      })
    : translate("No blank set — Layout → Material Blanks.");
  const pageLength = preview?.warnings.some((w) => w.code === pageLengthCode) === true;
  const leadIn = preview !== null && preview.stats.leadInIn > longLeadInIn && settings.atDrawnPosition && offFilm?.where == null;
  const locked = built?.lockedSkipped ?? 0;

  return (
    <DialogFrame
      onClose={close}
      busy={send.sending}
      title={translate("Cutting")}
      closeGlyph="×"
      closeTestId="plot-x"
      className="plot"
      closeOnOutside
      overlayTestId="plot-backdrop"
      boxProps={{ "aria-label": translate("Cutting"), "data-measured": preview !== null && !pending }}
    >
      <div className="dlg__body plot__body">
        <fieldset className="plot__scope">
          <legend className="plot__heading">{translate("What are we cutting?")}</legend>
          <label className="plot__choice" title={blankHint}>
            <input
              type="radio"
              name="plot-scope"
              checked={scope === "blank"}
              disabled={blank === null || send.sending || send.sent !== null}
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
              disabled={counts.selection === 0 || send.sending || send.sent !== null}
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
                {machineChoices(machines, drivers ?? []).map(({ machine: m, text }) => (
                  <option key={m.id} value={m.id}>
                    {text}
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
              <dd>{measureShown(figures.sizeText)}</dd>
            </div>
            <div>
              <dt>{translate("Film")}</dt>
              <dd>
                {rollLengthShown(figures.yards)}
                {figures.areaSqft !== null && ` · ${sqftShown(figures.areaSqft)}`}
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
          {/* The failure is said once: here only while an earlier reason is the one shown below. */}
          {failure !== null && blocking !== null && blocking.text !== failureText(failure) && <p className="plot__note">{refusalText(failure)}</p>}
          {pageLength && (
            <p className="plot__note plot__note--warn" data-testid="plot-page-length">
              {translate(
                "This job is longer than the plotter's PAGE LENGTH — it may cut only the start. Set PAGE LENGTH on the plotter's panel to its maximum first.",
              )}
            </p>
          )}
          {leadIn && (
            <p className="plot__note" data-testid="plot-lead-in">
              {translate("The plotter winds {len} of film before the first cut.", { len: lengthShown(preview!.stats.leadInIn, "normal") })}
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
          {send.sending && (
            <p className="plot__note plot__sending" title={translate(stopHintText)} role="status" data-testid="plot-sending">
              {sendingNote(send.progress)}
            </p>
          )}
          {send.repeatAt !== null && (
            <div className="plot__repeat" role="alertdialog" data-testid="plot-repeat">
              <p>{translate(repeatSentText, { time: clockTime(send.repeatAt) })}</p>
              <p>{translate(repeatBookedText)}</p>
              <div className="plot__repeat-buttons">
                <button type="button" className="btn btn--small" onClick={() => setSend((old) => ({ ...old, repeatAt: null }))} data-testid="plot-repeat-no">
                  {translate("Don't cut")}
                </button>
                <button type="button" className="btn btn--small btn--primary" disabled={!canCut} onClick={() => void cut(true)} data-testid="plot-repeat-yes">
                  {translate("Cut it again")}
                </button>
              </div>
            </div>
          )}
          {send.sent !== null && !send.sending && (
            <p className="plot__note plot__sent" role="status" data-testid="plot-sent">
              {translate(sentText, { bytes: send.sent.bytes, seconds: decimalText(send.sent.seconds, 1) })}
            </p>
          )}
          {send.outcome !== null && (
            <p className="plot__note plot__outcome" role="alert" data-testid="plot-outcome">
              {send.outcome}
            </p>
          )}
        </div>
        {send.panel !== null && (
          <CutProblemPanel
            key={send.panel.key}
            record={send.record}
            rememberedJobId={send.rememberedJobId}
            bookedYards={send.bookedYards}
            currentYards={figures?.yards ?? null}
            machine={machine}
            driver={built?.driver ?? driver}
            replacedDriver={built?.substituted && machine !== null ? { id: machine.driverId, label: drivers?.find((d) => d.id === machine.driverId)?.label ?? null } : null}
            drivers={drivers ?? undefined}
            scope={scope}
            title={tab?.title ?? null}
            lastSend={send.lastSend}
            sendError={send.sendError}
            intendedLengthIn={built !== null ? alongRollIn(built.intended.contours) : null}
            blocked={blocking !== null}
            sending={send.sending}
            failedSend={send.panel.failed ? { fixed: send.panel.fixed } : null}
            onCutAgain={() => void cut(true, true)}
            onRecordClosed={() => setSend((old) => ({ ...old, record: null }))}
          />
        )}
      </div>
      {/* What stops the cut sits just above the buttons, in sight whatever the body scrolls to. */}
      {blocking !== null && (
        <div className="plot__blocked plot__blocked--foot" role="status" data-testid="plot-blocked">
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
      <div className="dlg__foot">
        <button
          type="button"
          className="btn"
          disabled={engine === null || scope === null || send.sending}
          onClick={() => void printLayout()}
          data-testid="plot-print"
        >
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
        {send.sent !== null && (
          <button type="button" className="btn" onClick={openProblem} data-testid="plot-problem">
            {translate("Problem with the cut")}
          </button>
        )}
        <button type="button" className="btn" disabled={send.sending} onClick={close} data-testid="plot-close">
          {translate("Close")}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!canCut || send.sent !== null}
          onClick={() => void cut(false)}
          data-testid="plot-cut"
        >
          {send.sending ? translate("Sending…") : translate("Cut the job")}
        </button>
      </div>
    </DialogFrame>
  );
}
