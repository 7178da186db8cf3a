// The cut problem panel of the plot dialog: the operator says what went wrong
// with a cut, the panel fixes on this computer what it can (mirror, straight
// cuts only, scale, driver, connection), marks the cut record failed and
// files a report with ZEFT. Opened after a failed send, it offers to tell ZEFT.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactElement } from "react";
import { lowerFirst } from "../../foundation/errors";
import { notify } from "../../foundation/notices";
import { reasonText } from "../../foundation/reasonText";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { currentUnits, formatLength, parseLength, unitLabel } from "../../foundation/units";
import type { DriverSummary } from "../bridge/types";
import type { Machine } from "../machines/machine";
import { destinationText, machineName, scaleFromMeasurement } from "../machines/machineFunctions";
import { machinesStore } from "../machines/machinesStore";
import { closeCutJob, type CutJob } from "../records/cutRecords";
import { fileCutProblem, type CutProblemChoice, type CutProblemFiled, type CutProblemKind, type SentFacts } from "../records/problemReport";
import { badLengthAdvice, diagnoseNothing, scaleChangeText, straightCutsOnly, toggleMirror, wrongPlace, type Remedy } from "./diagnosis";
import { currentMachine } from "./repath";

/** The choices under "What happened?", in the order shown. */
export const problemChoices: ReadonlyArray<readonly [CutProblemChoice, string]> = [
  ["nothing", "The plotter did nothing"],
  ["wrong-place", "It cut in the wrong place"],
  ["mirrored", "It cut a mirror image"],
  ["wrong-size", "The size is wrong"],
  ["torn", "It cut crooked or tore the film"],
  ["other", "Something else"],
];

/** The error a record closed by the operator's report carries. */
export const operatorFailText = "The operator reported that the film did not cut correctly.";
/** The shortest note "Something else" sends. */
export const minNoteChars = 3;
/** A scale this close to 1 is no scale. */
const unitScaleTolerance = 0.000001;

export interface CutProblemPanelProps {
  /** The dialog's open cut record, or null. */
  record: CutJob | null;
  /** The id of the record of the last send, remembered after the record itself was closed. */
  rememberedJobId: string | null;
  /** Yards booked when the job was sent, and the yards of the job now. */
  bookedYards: number | null;
  currentYards: number | null;
  machine: Machine | null;
  /** The driver the job went out on. */
  driver: Pick<DriverSummary, "id" | "label"> | null;
  /** The machine's own driver, when a stand-in was used in its place. */
  replacedDriver: { id: string; label?: string | null } | null;
  /** The drivers installed, when the dialog has them loaded. */
  drivers?: readonly DriverSummary[];
  scope: "blank" | "selection" | null;
  /** The tab's title, else the file name. */
  title: string | null;
  /** The last send: bytes, transport and delivery. */
  lastSend: SentFacts | null;
  /** The failed send's "{code}: {message}", or null. */
  sendError: string | null;
  /** How long the intended contours are along the roll, in inches; null when unknown. */
  intendedLengthIn: number | null;
  /** The dialog has a reason not to cut. */
  blocked: boolean;
  sending: boolean;
  /** Opened after a failed send: the panel offers to tell ZEFT, with what was already fixed. */
  failedSend?: { fixed: string | null } | null;
  onCutAgain(): void;
  /** The record was closed as failed: the dialog forgets it. */
  onRecordClosed(): void;
}

interface PanelState {
  kind: CutProblemKind | null;
  note: string;
  error: string | null;
  jobId: string | null;
  busy: boolean;
  measured: string;
  fixed: string | null;
  advice: string | null;
  done: CutProblemFiled | null;
}

/** The driver in use when it is the machine's own, for the machine's name. */
function ownDriver(machine: Machine, driver: CutProblemPanelProps["driver"]): DriverSummary | null {
  return driver !== null && driver.id === machine.driverId ? (driver as DriverSummary) : null;
}

function opened(kind: CutProblemKind | null, jobId: string | null, fixed: string | null = null, error: string | null = null): PanelState {
  return { kind, note: "", error, jobId, busy: false, measured: "", fixed, advice: null, done: null };
}

export function CutProblemPanel(props: CutProblemPanelProps): ReactElement {
  useLanguage();
  const latest = useRef(props);
  latest.current = props;
  const jobIdOf = () => latest.current.record?.id ?? latest.current.rememberedJobId ?? null;
  const [panel, setPanel] = useState<PanelState>(() =>
    props.failedSend ? opened("send-failed", jobIdOf(), props.failedSend.fixed, props.sendError) : opened(null, jobIdOf()),
  );
  const closedId = useRef<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const update = (change: Partial<PanelState>) => {
    if (live.current) setPanel((p) => ({ ...p, ...change }));
  };

  /** Closes the dialog's open record as failed, once. */
  const markFailed = async () => {
    const { record, bookedYards, currentYards } = latest.current;
    if (record === null || closedId.current === record.id) return;
    closedId.current = record.id;
    const result = await closeCutJob(record, "failed", bookedYards ?? currentYards, operatorFailText, true);
    latest.current.onRecordClosed();
    // A close the service refused was reported on its own; it did not log the cut.
    if (result.error === null) notify("Cut logged as failed.", "warn");
  };

  const file = async (kind: CutProblemKind, note: string, jobId: string | null, error: string | null, autoFix: string | null) => {
    const p = latest.current;
    const machine = p.machine ? currentMachine(p.machine) : null;
    let done: CutProblemFiled;
    try {
      done = await fileCutProblem({
        kind,
        note,
        jobId,
        pattern: p.title,
        scope: p.scope,
        machine: machine ? machineName(machine, ownDriver(machine, p.driver)) : null,
        destination: machine ? destinationText(machine.destination) : null,
        driver: p.driver ? `${p.driver.label} (${p.driver.id})` : null,
        standInFor: p.replacedDriver ? p.replacedDriver.label || p.replacedDriver.id : null,
        sent: kind === "send-failed" ? null : p.lastSend,
        error,
        autoFix,
      });
    } catch (thrown) {
      done = { filed: false, logSent: false, error: reasonText(thrown) };
    }
    update({ done, busy: false });
  };

  const act = async (kind: CutProblemChoice, jobId: string | null) => {
    update({ busy: true });
    await markFailed();
    const machine = latest.current.machine;
    let remedy: Remedy;
    if (kind === "mirrored") remedy = toggleMirror(machine);
    else if (kind === "torn") remedy = straightCutsOnly(machine);
    else if (kind === "wrong-place") remedy = wrongPlace();
    else remedy = await diagnoseNothing(machine, latest.current.drivers);
    update({ fixed: remedy.fixed, advice: remedy.advice });
    await file(kind, "", jobId, null, remedy.autoFix);
  };

  const choose = (kind: CutProblemChoice) => {
    if (panel.busy) return;
    const jobId = jobIdOf() ?? panel.jobId;
    setPanel(opened(kind, jobId));
    if (kind !== "wrong-size" && kind !== "other") void act(kind, jobId);
  };

  const fixSize = async () => {
    if (panel.busy || panel.fixed !== null || panel.done !== null || panel.measured.trim() === "") return;
    const p = latest.current;
    const machine = p.machine ? currentMachine(p.machine) : null;
    const old = machine?.scale ?? 1;
    const expected = p.intendedLengthIn;
    const measured = parseLength(panel.measured, currentUnits());
    const next = expected !== null && measured !== null ? scaleFromMeasurement(expected, measured, old) : null;
    if (expected === null || measured === null || next === null) {
      update({ advice: translate(badLengthAdvice) });
      return;
    }
    update({ busy: true, advice: null });
    await markFailed();
    let autoFix: string | null = null;
    if (machine !== null) {
      machinesStore.getState().update(machine.id, { scale: Math.abs(next - 1) < unitScaleTolerance ? undefined : next });
      update({ fixed: translate("the next jobs are sent {pct} % to size", { pct: scaleChangeText(next, old) }) });
      autoFix = `масштаб ${next} (был ${old}); должно быть ${formatLength(expected, "normal")}, получилось ${formatLength(measured, "normal")}`;
    }
    await file("wrong-size", panel.note, panel.jobId, panel.error, autoFix);
  };

  const sendNote = async () => {
    const note = panel.note.trim();
    if (panel.busy || note.length < minNoteChars) return;
    update({ busy: true });
    await markFailed();
    await file("other", note, panel.jobId, panel.error, null);
  };

  const tellZeft = async () => {
    if (panel.busy) return;
    update({ busy: true });
    await file("send-failed", "", panel.jobId, latest.current.sendError ?? panel.error, null);
  };

  const onMeasuredKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      void fixSize();
    }
  };

  const { kind, busy, fixed, advice, done } = panel;
  const expectedText = props.intendedLengthIn !== null ? formatLength(props.intendedLengthIn, "normal") : null;
  // A measurement is applied once; choosing "The size is wrong" again measures afresh.
  const sizeFixed = kind === "wrong-size" && (fixed !== null || done !== null);
  const showSent = done !== null && done.filed && (kind === "other" || kind === "send-failed");
  const showRefused = done !== null && !done.filed;

  return (
    <section className="cut-problem" aria-label={translate("What happened?")} data-testid="cut-problem">
      {kind !== "send-failed" && (
        <>
          <div className="cut-problem__ask">{translate("What happened?")}</div>
          <div className="cut-problem__choices" role="group">
            {problemChoices.map(([choice, label]) => (
              <button
                key={choice}
                type="button"
                className="fields__toggle cut-problem__choice"
                aria-pressed={kind === choice}
                disabled={busy || props.sending}
                onClick={() => choose(choice)}
                data-testid={`cut-problem-${choice}`}
              >
                {translate(label)}
              </button>
            ))}
          </div>
        </>
      )}
      {kind === "send-failed" && panel.error !== null && (
        <p className="cut-problem__error" data-testid="cut-problem-error">
          {panel.error}
        </p>
      )}
      {kind === "wrong-size" && (
        <div className="cut-problem__measure">
          <label className="cut-problem__field">
            <span className="fields__label">
              {expectedText !== null
                ? translate("Along the roll it should be {length}. How much came out?", { length: expectedText })
                : translate("How long did it come out along the roll?")}
            </span>
            <span className="cut-problem__entry">
              <input
                className="fields__in cut-problem__length"
                type="text"
                inputMode="decimal"
                value={panel.measured}
                disabled={busy || sizeFixed}
                onChange={(e) => setPanel((p) => ({ ...p, measured: e.target.value }))}
                onKeyDown={onMeasuredKey}
                data-testid="cut-problem-measured"
              />
              <span className="fields__unit">{unitLabel()}</span>
              <button
                type="button"
                className="btn btn--small btn--primary"
                disabled={busy || sizeFixed || panel.measured.trim() === ""}
                onClick={() => void fixSize()}
                data-testid="cut-problem-fix"
              >
                {translate("Fix")}
              </button>
            </span>
          </label>
        </div>
      )}
      {kind === "other" && (
        <div className="cut-problem__other">
          <textarea
            className="fields__in cut-problem__note"
            placeholder={translate("What happened?")}
            value={panel.note}
            disabled={busy || done !== null}
            onChange={(e) => setPanel((p) => ({ ...p, note: e.target.value }))}
            data-testid="cut-problem-note"
          />
          {done === null && (
            <button
              type="button"
              className="btn btn--small btn--primary cut-problem__send"
              disabled={busy || panel.note.trim().length < minNoteChars}
              onClick={() => void sendNote()}
              data-testid="cut-problem-send"
            >
              {busy ? translate("Sending…") : translate("Send")}
            </button>
          )}
        </div>
      )}
      {kind === "send-failed" && done === null && fixed === null && (
        <div>
          <button type="button" className="btn btn--small btn--primary" disabled={busy} onClick={() => void tellZeft()} data-testid="cut-problem-tell">
            {busy ? translate("Sending…") : translate("Tell ZEFT")}
          </button>
        </div>
      )}
      {fixed !== null && (
        <p className="cut-problem__fixed" data-testid="cut-problem-fixed">
          {translate("Fixed: {what}.", { what: fixed })} {translate("You can cut again.")}
        </p>
      )}
      {advice !== null && (
        <p className="cut-problem__advice" data-testid="cut-problem-advice">
          {advice}
        </p>
      )}
      {busy && fixed === null && advice === null && (
        <p className="fields__note" data-testid="cut-problem-checking">
          {translate("Checking…")}
        </p>
      )}
      {showSent && (
        <p className="cut-problem__done" data-testid="cut-problem-done">
          {translate("Sent. We will get back to you.")}
        </p>
      )}
      {showRefused && (
        <p className="cut-problem__done" data-tone="problem" data-testid="cut-problem-done">
          {translate("Did not send — {why}", { why: lowerFirst(translate(done.error ?? "no reason given")) })}
        </p>
      )}
      {fixed !== null && (
        <div>
          <button
            type="button"
            className="btn btn--small btn--primary"
            disabled={props.blocked || props.sending}
            onClick={() => props.onCutAgain()}
            data-testid="cut-problem-again"
          >
            {translate("Cut again")}
          </button>
        </div>
      )}
    </section>
  );
}
