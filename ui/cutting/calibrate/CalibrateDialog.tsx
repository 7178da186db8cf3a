// The Calibrate dialog: cut the calibration figure on spare film, measure it
// with a steel rule, say where the notched corner landed, and save the
// measurements as the driver's calibration record. Three steps on one surface;
// failures are shown in the dialog and never close it.
import { useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { refusalOf } from "../bridge/refusals";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { formatLength, formatLengthNumber, formatSize, parseLength, unitLabel } from "../../foundation/units";
import { plotApplyCalibration, plotCalibrate } from "../bridge/commands";
import type { Blank, CalibrationRecord, DriverSummary } from "../bridge/types";
import { machineDevice, machineName } from "../machines/machineFunctions";
import type { Machine } from "../machines/machine";

/** The calibration figure: 10 in along the roll, 6 in across it. */
export const figureFeedIn = 10;
export const figureAcrossIn = 6;
/** The figure across the roll plus room either side. */
export const minRollWidthIn = 10;
export const defaultRollWidthIn = 58;
/** The shortest blank the figure is sent on, along the roll. */
export const minBlankFeedIn = 18;
/** Roughly how much film the cut takes. */
const filmNeededIn = 14;
const notchSizeIn = 1;

/** The part of a material blank the dialog needs: length along the roll, width across it, its place. */
export interface CalibrateBlank {
  widthIn: number;
  heightIn: number;
  atYIn: number;
}

export interface CalibrateDialogProps {
  machine: Machine;
  driver: Pick<DriverSummary, "id" | "label" | "revision" | "flipAcross">;
  blank: CalibrateBlank | null;
  /** Called once after a successful save. */
  onDone?: () => void;
  /** Cancel and Done. */
  onClose: () => void;
}

type End = "near" | "far";
type Step = "cut" | "measure" | "saved";

/** The blank the figure is cut on: at least 18 in along the roll, the typed roll width across it. */
export function calibrationBlank(blank: CalibrateBlank | null, rollWidthIn: number): Blank {
  return {
    width_in: Math.max(blank?.widthIn ?? 0, minBlankFeedIn),
    height_in: rollWidthIn,
    at_y_in: blank?.atYIn ?? 0,
  };
}

/** The calibration record of the measurements: exactly the nine keys the native reader takes. */
export function calibrationRecord(
  driver: CalibrateDialogProps["driver"],
  machine: Machine,
  measuredFeedIn: number,
  measuredAcrossIn: number,
  notchFeed: End,
  notchAcross: End,
  now: Date = new Date(),
): CalibrationRecord {
  return {
    schema: 1,
    driver_id: driver.id,
    driver_revision: driver.revision,
    measured_on: now.toISOString().slice(0, 10),
    measured_feed_in: measuredFeedIn,
    measured_across_in: measuredAcrossIn,
    notch_feed_end: notchFeed === "far",
    notch_across_far: notchAcross === "far",
    note: `measured on ${machineName(machine, driver as DriverSummary)}`,
  };
}

/** A size or length in running text stays on one line: "6.0" never ends a line with "in" on the next. */
function unbroken(text: string): string {
  return text.replace(/ /g, "\u00a0");
}

/** A typed measurement in inches when it is a number above 0, else null. */
function positiveLength(text: string): number | null {
  const inches = parseLength(text);
  return inches !== null && Number.isFinite(inches) && inches > 0 ? inches : null;
}

export function CalibrateDialog({ machine, driver, blank, onDone, onClose }: CalibrateDialogProps) {
  useLanguage();
  const [step, setStep] = useState<Step>("cut");
  const [rollText, setRollText] = useState(() =>
    formatLengthNumber(blank && blank.heightIn > 0 ? blank.heightIn : defaultRollWidthIn, "normal"),
  );
  const [busy, setBusy] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [notes, setNotes] = useState<string[]>([]);
  const [feedText, setFeedText] = useState("");
  const [acrossText, setAcrossText] = useState("");
  const [notchFeed, setNotchFeed] = useState<End>("near");
  const [notchAcross, setNotchAcross] = useState<End>(driver.flipAcross ? "far" : "near");

  const name = machine.name.trim() || driver.label;
  const unit = unitLabel();
  const rollIn = parseLength(rollText);
  // A millionth of an inch of slack: 254 mm is 10 in.
  const rollValid = rollIn !== null && Number.isFinite(rollIn) && rollIn >= minRollWidthIn - 1e-6;
  const feedIn = positiveLength(feedText);
  const acrossIn = positiveLength(acrossText);

  const cut = async () => {
    if (!rollValid || busy !== null) return;
    setProblem(null);
    setBusy("Cutting the figure…");
    try {
      await plotCalibrate(driver.id, calibrationBlank(blank, rollIn), machineDevice(machine));
      setStep("measure");
    } catch (error) {
      setProblem(refusalOf(error));
    } finally {
      setBusy(null);
    }
  };

  const save = async () => {
    if (feedIn === null || acrossIn === null || busy !== null) return;
    setProblem(null);
    setBusy("Saving…");
    try {
      const answered = await plotApplyCalibration(calibrationRecord(driver, machine, feedIn ?? 0, acrossIn ?? 0, notchFeed, notchAcross));
      setNotes(answered);
      onDone?.();
      setStep("saved");
    } catch (error) {
      setProblem(refusalOf(error));
    } finally {
      setBusy(null);
    }
  };

  const cancelButton = (
    <button type="button" className="btn" onClick={onClose} data-testid="calibrate-cancel">
      {translate("Cancel")}
    </button>
  );

  return (
    <DialogFrame onClose={onClose} busy={busy !== null} title={`Calibrate ${name}`} closeGlyph={null} size="narrow" className="calibrate" boxProps={{ "aria-label": "Calibrate" }}>
      <div className="dlg__body calibrate__body">
        {step === "cut" && (
          <>
            <p className="calibrate__text">
              {translate(
                "This model has never been run against a real machine by ZEFT, so a production job is refused. Cutting one {size} figure and measuring it settles what the driver is guessing at, and then this machine may cut.",
                { size: unbroken(formatSize(figureFeedIn, figureAcrossIn, "coarse")) },
              )}
            </p>
            <p className="fields__note">
              {translate(
                "Load film you can spare, roughly {length} of it. Leave the film in the machine afterwards — one of the questions is about where on the film the notch landed.",
                { length: unbroken(formatLength(filmNeededIn, "coarse")) },
              )}
            </p>
            <label className="calibrate__field">
              <span className="fields__label">{translate("Roll width, {unit}", { unit })}</span>
              <input
                className="fields__in calibrate__number"
                type="text"
                inputMode="decimal"
                value={rollText}
                onChange={(e) => setRollText(e.target.value)}
                data-testid="calibrate-across"
              />
            </label>
            {!rollValid && (
              <p className="calibrate__warn" data-testid="calibrate-narrow">
                {translate("The figure is {width} across and needs room either side of it.", {
                  width: formatLength(figureAcrossIn, "coarse"),
                })}
              </p>
            )}
          </>
        )}
        {step === "measure" && (
          <>
            <p className="calibrate__text">
              {translate(
                "Measure the two edges with a steel rule and say where the notched corner ended up. The notch is a {size} bite out of one corner — it is what says whether the job came out mirrored.",
                { size: formatLength(notchSizeIn, "coarse") },
              )}
            </p>
            <div className="calibrate__pair">
              <label className="calibrate__field">
                <span className="fields__label">{translate("Along the roll, {unit}", { unit })}</span>
                <input
                  className="fields__in calibrate__number"
                  type="text"
                  inputMode="decimal"
                  placeholder={formatLengthNumber(figureFeedIn, "normal")}
                  value={feedText}
                  onChange={(e) => setFeedText(e.target.value)}
                  data-testid="calibrate-feed-in"
                />
              </label>
              <label className="calibrate__field">
                <span className="fields__label">{translate("Across the roll, {unit}", { unit })}</span>
                <input
                  className="fields__in calibrate__number"
                  type="text"
                  inputMode="decimal"
                  placeholder={formatLengthNumber(figureAcrossIn, "normal")}
                  value={acrossText}
                  onChange={(e) => setAcrossText(e.target.value)}
                  data-testid="calibrate-across-in"
                />
              </label>
            </div>
            <p className="fields__note">
              {translate(
                "If the long edge came out across the roll rather than along it, say so in the numbers — that is the reading that tells us this machine feeds on the other axis, and it is exactly what the figure is a rectangle for.",
              )}
            </p>
            <div className="calibrate__pair">
              <label className="calibrate__field">
                <span className="fields__label">{translate("The notch is at")}</span>
                <select
                  className="fields__in"
                  value={notchFeed}
                  onChange={(e) => setNotchFeed(e.target.value === "far" ? "far" : "near")}
                  data-testid="calibrate-notch-feed"
                >
                  <option value="near">{translate("the end nearest the machine")}</option>
                  <option value="far">{translate("the far end, out along the roll")}</option>
                </select>
              </label>
              <label className="calibrate__field">
                <span className="fields__label">{translate("and on")}</span>
                <select
                  className="fields__in"
                  value={notchAcross}
                  onChange={(e) => setNotchAcross(e.target.value === "far" ? "far" : "near")}
                  data-testid="calibrate-notch-across"
                >
                  <option value="near">{translate("the near edge of the film")}</option>
                  <option value="far">{translate("the far edge of the film")}</option>
                </select>
              </label>
            </div>
          </>
        )}
        {step === "saved" && (
          <>
            <p className="calibrate__text">
              {translate("Saved. {model} is calibrated on this computer and may now cut.", { model: driver.label })}
            </p>
            {notes.length > 0 && (
              <ul className="calibrate__notes" data-testid="calibrate-notes">
                {notes.map((note, i) => (
                  <li key={i}>{note}</li>
                ))}
              </ul>
            )}
            <p className="fields__note">
              {translate(
                "It stays calibrated until the driver file changes. Cut the figure again after that — the measurements describe one machine at one revision.",
              )}
            </p>
          </>
        )}
        {problem !== null && (
          <p className="calibrate__warn" role="alert" data-testid="calibrate-problem">
            {problem}
          </p>
        )}
        {busy !== null && (
          <p className="fields__note" data-testid="calibrate-busy">
            {busy}
          </p>
        )}
      </div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        {step === "cut" && (
          <>
            {cancelButton}
            <button
              type="button"
              className="btn btn--primary"
              disabled={busy !== null || !rollValid}
              onClick={() => void cut()}
              data-testid="calibrate-send"
            >
              {translate("Cut the figure")}
            </button>
          </>
        )}
        {step === "measure" && (
          <>
            {cancelButton}
            <button
              type="button"
              className="btn btn--primary"
              disabled={busy !== null || feedIn === null || acrossIn === null}
              onClick={() => void save()}
              data-testid="calibrate-save"
            >
              {translate("Save these measurements")}
            </button>
          </>
        )}
        {step === "saved" && (
          <button type="button" className="btn btn--primary" onClick={onClose} data-testid="calibrate-done">
            {translate("Done")}
          </button>
        )}
      </div>
    </DialogFrame>
  );
}
