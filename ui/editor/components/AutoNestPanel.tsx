// The Auto Nest panel: the stored nest settings in a small dialog, and Nest,
// which runs Auto Nest on the engine with them and closes the panel when done.
import { useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent as ReactKeyboardEvent, type ReactElement } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { translate } from "../../foundation/translate";
import { currentUnits, formatLengthNumber, parseLength, subscribeUnits, unitLabel } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { noBlankSet } from "../blanks/blanksEngine";
import type { EditorEngine } from "../engine/EditorEngine";
import { nestSettingsStore, type NestPlace, type RotationMode } from "../nest/nestSettings";

export interface AutoNestPanelProps {
  /** The engine of the active document, or null without one. */
  engine: EditorEngine | null;
  /** Parts selected (the engine's stats). */
  selected: number;
  onClose(): void;
}

/** The gap may be 0 up to (not including) 12 in. */
export const maxGapIn = 12;
/** A longest block shorter than this is not taken, inches. */
export const minBlockIn = 1;

const rotationChoices: ReadonlyArray<{ value: RotationMode; label: string }> = [
  { value: "free", label: "Any angle" },
  { value: "quarter", label: "90° steps" },
  { value: "none", label: "Keep as drawn" },
];

const placeChoices: ReadonlyArray<{ value: NestPlace; label: string; hint: string }> = [
  { value: "beside", label: "Beside what is already there", hint: "Parts already on this blank are left exactly where they are." },
  { value: "repack", label: "Lay everything out again", hint: "Packs tighter, and moves parts already on this blank." },
];

const lengthText = (inches: number) => formatLengthNumber(inches, "fine");

const onEnter = (commit: () => unknown) => (e: ReactKeyboardEvent<HTMLInputElement>) => {
  if (e.key === "Enter") {
    e.preventDefault();
    commit();
  }
};

/** A choice's label and, under it, its hint. */
function ChoiceText({ label, hint }: { label: string; hint: string }): ReactElement {
  return (
    <span>
      <span className="nestp__choice-label">{label}</span>
      <span className="fields__note nestp__hint">{hint}</span>
    </span>
  );
}

interface TypedFieldProps {
  label: string;
  testId: string;
  value: string;
  onChange(value: string): void;
  /** Takes the typed value on leaving the field and on Enter. */
  commit(): unknown;
  /** What follows the entry: the unit, or a word about the value. */
  after: string;
  className?: string;
  placeholder?: string;
}

/** A typed number with its label and what follows it. */
function TypedField({ label, testId, value, onChange, commit, after, className, placeholder }: TypedFieldProps): ReactElement {
  return (
    <label className="nestp__field">
      <span className="fields__label">{label}</span>
      <span className="nestp__in">
        <input
          className={className === undefined ? "fields__in" : `fields__in ${className}`}
          data-testid={testId}
          inputMode="decimal"
          placeholder={placeholder}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          onBlur={commit}
          onKeyDown={onEnter(commit)}
        />
        <span className="fields__unit">{after}</span>
      </span>
    </label>
  );
}

export function AutoNestPanel({ engine, selected, onClose }: AutoNestPanelProps): ReactElement {
  useLanguage();
  const settings = nestSettingsStore();
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);
  const [gap, setGap] = useState(() => lengthText(settings.clearanceIn));
  const [block, setBlock] = useState(() => (settings.maxBlockIn > 0 ? lengthText(settings.maxBlockIn) : ""));
  const [seconds, setSeconds] = useState(() => String(settings.seconds));
  const [running, setRunning] = useState(false);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );
  // The fields show the stored lengths again in a new unit.
  useEffect(() => {
    const s = nestSettingsStore.getState();
    setGap(lengthText(s.clearanceIn));
    setBlock(s.maxBlockIn > 0 ? lengthText(s.maxBlockIn) : "");
  }, [units]);

  const hasBlank = engine?.activeBlank() != null;
  let warning: string | null = null;
  if (!engine?.content) warning = "No document open";
  else if (!hasBlank) warning = noBlankSet;
  else if (selected === 0) warning = "Select the parts to nest — Auto Nest never picks for you";

  /** Stores the typed gap when it is a length from 0 to under 12 in; else the stored one comes back. Answers the gap in force. */
  const commitGap = (): number => {
    const inches = parseLength(gap);
    const store = nestSettingsStore.getState();
    if (inches !== null && inches >= 0 && inches < maxGapIn) store.set({ clearanceIn: inches });
    const now = nestSettingsStore.getState().clearanceIn;
    setGap(lengthText(now));
    return now;
  };
  /** Empty turns the block off; a length of 1 in or more is stored; anything else puts the stored one back. */
  const commitBlock = (): number => {
    const store = nestSettingsStore.getState();
    if (block.trim() === "") store.set({ maxBlockIn: 0 });
    else {
      const inches = parseLength(block);
      if (inches !== null && inches >= minBlockIn) store.set({ maxBlockIn: inches });
    }
    const now = nestSettingsStore.getState().maxBlockIn;
    setBlock(now > 0 ? lengthText(now) : "");
    return now;
  };
  const commitSeconds = (): number => {
    const value = Number(seconds.trim().replace(",", "."));
    if (seconds.trim() !== "" && Number.isFinite(value)) nestSettingsStore.getState().set({ seconds: value });
    const now = nestSettingsStore.getState().seconds;
    setSeconds(String(now));
    return now;
  };

  const nest = async () => {
    if (!engine || warning !== null || running) return;
    const clearanceIn = commitGap();
    const maxBlockIn = commitBlock();
    const timeLimitSecs = commitSeconds();
    const s = nestSettingsStore.getState();
    setRunning(true);
    try {
      await engine.autoNest({
        clearanceIn,
        rotations: s.rotations,
        timeLimitSecs,
        place: s.place,
        keepOriginal: s.keepOriginal,
        intoHoles: s.intoHoles,
        maxBlockIn,
      });
    } finally {
      if (live.current) setRunning(false);
      onClose();
    }
  };

  const repack = settings.place === "repack";
  const unit = unitLabel(units);
  const selectedLine = (selected > 0 ? translate("{n} part(s) selected", { n: selected }) : translate("Nothing is selected.")) + (hasBlank ? " · " + translate("onto the active blank") : "");

  return (
    <DialogFrame onClose={onClose} title={translate("Auto Nest")} titleId="nestp-title" size="narrow" className="nestp" boxProps={{ "aria-labelledby": "nestp-title" }}>
      <div className="dlg__body fields">
        <p className="fields__note" data-testid="nestp-selected">
          {selectedLine}
        </p>
        <div className="fields" role="radiogroup" aria-label={translate("Where the new layout goes")}>
          <span className="fields__label">{translate("Where the new layout goes")}</span>
          {placeChoices.map((c) => (
            <label key={c.value} className="nestp__choice">
              <input type="radio" name="nestp-place" value={c.value} checked={settings.place === c.value} onChange={() => settings.set({ place: c.value })} />
              <ChoiceText label={translate(c.label)} hint={translate(c.hint)} />
            </label>
          ))}
        </div>
        <label className="nestp__choice">
          <input
            type="checkbox"
            data-testid="nestp-keep"
            checked={settings.keepOriginal && !repack}
            disabled={repack}
            onChange={(e) => settings.set({ keepOriginal: e.target.checked })}
          />
          <ChoiceText
            label={translate("Leave the original on the canvas")}
            hint={translate(repack ? "Not for a re-lay: the parts it moves are the ones already there." : "A copy goes to the blank, and the part is marked as sent.")}
          />
        </label>
        <label className="nestp__choice">
          <input type="checkbox" data-testid="nestp-holes" checked={settings.intoHoles} onChange={(e) => settings.set({ intoHoles: e.target.checked })} />
          <ChoiceText
            label={translate("Use the holes in other parts")}
            hint={translate(
              settings.intoHoles
                ? "A sunroof or a cutout takes a small part. The blank is looked over quickly for holes, then packed again for the full time."
                : "A sunroof or a cutout takes a small part, at the gap above.",
            )}
          />
        </label>
        <TypedField label={translate("Gap between parts")} testId="nestp-gap" value={gap} onChange={setGap} commit={commitGap} after={unit} />
        <label className="nestp__field">
          <span className="fields__label">{translate("Rotate")}</span>
          <select className="fields__in" data-testid="nestp-rotate" value={settings.rotations} onChange={(e) => settings.set({ rotations: e.target.value as RotationMode })}>
            {rotationChoices.map((c) => (
              <option key={c.value} value={c.value}>
                {translate(c.label)}
              </option>
            ))}
          </select>
        </label>
        <TypedField
          label={translate("Seconds")}
          testId="nestp-seconds"
          className="nestp__seconds"
          value={seconds}
          onChange={setSeconds}
          commit={commitSeconds}
          after={translate("longer is tighter, and there is no finished")}
        />
        <details className="nestp__advanced" open={settings.maxBlockIn > 0 ? true : undefined}>
          <summary className="fields__label">{translate("Advanced")}</summary>
          <TypedField
            label={translate("Longest block")}
            testId="nestp-block"
            placeholder={translate("none")}
            value={block}
            onChange={setBlock}
            commit={commitBlock}
            after={unit}
          />
          <p className="fields__note">
            {translate(
              "The layout is cut into blocks no longer than this along the roll, and no part crosses from one block into the next. Leave it empty for one layout of any length.",
            )}
          </p>
        </details>
      </div>
      <div className="dlg__foot">
        {warning !== null && (
          <span className="nestp__warn" role="status" data-testid="nestp-warning">
            {translate(warning)}
          </span>
        )}
        <span className="dlg__spacer" />
        <button type="button" className="btn btn--small" onClick={onClose}>
          {translate("Cancel")}
        </button>
        {warning === null && (
          <button type="button" className="btn btn--small btn--primary" data-testid="nestp-nest" disabled={running} onClick={() => void nest()}>
            {running ? translate("Nesting…") : translate("Nest")}
          </button>
        )}
      </div>
    </DialogFrame>
  );
}
