// Layout → Material Blanks: the list of blanks, and the one being edited with
// its material (the standard roll widths or the shop's own rolls), size,
// thickness and orientation. Apply writes the store and hands the list to the
// engine; the shop's remembered sizes live on the maker's service.
import { measureShown, sizeShown } from "../../foundation/shownUnits";
import { useEffect, useMemo, useRef, useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { notify, reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import {
  currentUnits,
  formatLengthNumber,
  formatRollWidth,
  parseLength,
  subscribeUnits,
  toDisplayLength,
  unitLabel,
  type Precision,
  type UnitSystem,
} from "../../foundation/units";
import { serviceClient } from "../../service/client";
import { blanksStore } from "../blanks/blanksStore";
import {
  anchorNames,
  materialLabel,
  materialShown,
  orientationOf,
  rollPresets,
  shopRollChoices,
  type BlankOrientation,
  type MaterialBlank,
  type MaterialChoice,
  type ShopRollRow,
} from "../blanks/materialBlank";
import type { EditorEngine } from "../engine/EditorEngine";

/** A blank size the shop remembered, as the service lists it. */
export interface SavedLayoutRow {
  id: string;
  blank_w_in: number;
  blank_h_in: number;
  thickness_in: number | null;
  origin_anchor: string | null;
  material_roll_id: string | null;
  name?: string | null;
}

export interface SaveLayoutInput {
  blankWIn: number;
  blankHIn: number;
  thicknessIn: number | null;
  materialRollId: string | null;
  name: string;
  originAnchor: string;
  orientation: BlankOrientation;
}

/** The calls of the shop's files the dialog uses. */
export interface BlankFilesCalls {
  listRolls(): Promise<ShopRollRow[]>;
  listLayouts(): Promise<SavedLayoutRow[]>;
  saveLayout(input: SaveLayoutInput): Promise<unknown>;
  deleteLayout(id: string): Promise<unknown>;
}

/** At most this many remembered sizes are offered. */
export const savedSizesShown = 12;

/** A number as typed into a field: the display unit at a precision, without trailing zeros. */
export function typedLength(inches: number, precision: Precision, units: UnitSystem = currentUnits()): string {
  return String(Number(formatLengthNumber(inches, precision, units)));
}

/** A number of the remembered name: the display unit, at most 2 decimals. */
function nameNumber(inches: number, units: UnitSystem): string {
  return String(Number(toDisplayLength(inches, units).toFixed(2)));
}

/** "<w> × <h> <unit>", or "<roll> — <w> × <h> <unit>" for a shop roll. */
export function rememberedName(choice: MaterialChoice | null, widthIn: number, heightIn: number, units: UnitSystem = currentUnits()): string {
  const size = `${nameNumber(widthIn, units)} × ${nameNumber(heightIn, units)} ${unitLabel(units)}`;
  return choice && choice.rollId !== null ? `${choice.stock ?? ""} — ${size}` : size;
}

/** The choice a stored label names: by label, by a preset's roll text in either unit system, or by roll id. */
export function findChoice(choices: readonly MaterialChoice[], label: string, rollId: string | null): MaterialChoice | null {
  return (
    choices.find((c) => materialLabel(c) === label) ??
    choices.find((c) => c.nominalIn !== null && (formatRollWidth(c.nominalIn, "imperial") === label || formatRollWidth(c.nominalIn, "metric") === label)) ??
    (rollId !== null ? choices.find((c) => c.rollId === rollId) : undefined) ??
    null
  );
}

interface Draft {
  /** The blank being edited; null for a new one. */
  blankId: string | null;
  choiceId: string;
  width: string;
  height: string;
  thickness: string;
  orientation: BlankOrientation;
  origin: number;
}

function draftOf(blank: MaterialBlank, choices: readonly MaterialChoice[]): Draft {
  const choice = findChoice(choices, blank.material, blank.materialRollId);
  return {
    blankId: blank.id,
    choiceId: choice?.id ?? choices[0]?.id ?? "",
    width: typedLength(blank.widthIn, "normal"),
    height: typedLength(blank.heightIn, "normal"),
    thickness: blank.thicknessIn !== null ? typedLength(blank.thicknessIn, "fine") : "",
    orientation: blank.orientation,
    origin: blank.origin,
  };
}

function draftFromChoice(choice: MaterialChoice | undefined, orientation: BlankOrientation, blankId: string | null, origin: number): Draft {
  const along = choice?.lengthIn ?? 300;
  const across = choice?.widthIn ?? 58;
  const [w, h] = orientation === "portrait" ? [across, along] : [along, across];
  return {
    blankId,
    choiceId: choice?.id ?? "",
    width: typedLength(w, "normal"),
    height: typedLength(h, "normal"),
    thickness: choice ? typedLength(choice.thicknessIn, "fine") : "",
    orientation,
    origin,
  };
}

function initialDraft(choices: readonly MaterialChoice[]): Draft {
  const active = blanksStore.getState().active();
  return active ? draftOf(active, choices) : draftFromChoice(choices[0], "landscape", null, 0);
}

/** Re-writes a typed length in another unit system; text that is not a number stays as typed. */
function convertTyped(text: string, from: UnitSystem, to: UnitSystem, precision: Precision): string {
  const inches = parseLength(text, from);
  return inches === null ? text : typedLength(inches, precision, to);
}

/** Roll remaining in yards (or metres), 1 decimal. */
function remainingText(yards: number, units: UnitSystem): string {
  return measureShown(units === "metric" ? `${(yards * 0.9144).toFixed(1)} m` : `${yards.toFixed(1)} yd`);
}

export interface MaterialBlanksDialogProps {
  /** The engine of the open document (null without one). */
  engine: EditorEngine | null;
  /** The shop's files calls; null when there is none, and by default the service client's. */
  files?: BlankFilesCalls | null;
  onClose(): void;
}

export function MaterialBlanksDialog({ engine, files: given, onClose }: MaterialBlanksDialogProps) {
  useLanguage();
  const [files] = useState<BlankFilesCalls | null>(() => (given !== undefined ? given : (serviceClient()?.files ?? null)));
  const blanks = blanksStore((s) => s.blanks);
  const activeId = blanksStore((s) => s.activeId);
  const [units, setUnitsShown] = useState<UnitSystem>(currentUnits());
  const [shopChoices, setShopChoices] = useState<MaterialChoice[] | null>(null);
  const choices = useMemo(() => (shopChoices && shopChoices.length > 0 ? shopChoices : [...rollPresets]), [shopChoices]);
  const [draft, setDraft] = useState<Draft>(() => initialDraft(rollPresets));
  const [layouts, setLayouts] = useState<SavedLayoutRow[]>([]);
  const [savedPick, setSavedPick] = useState("");
  const [movePattern, setMovePattern] = useState(false);
  const [remember, setRemember] = useState(false);
  const hasService = serviceClient() !== null;
  const unitsRef = useRef(units);

  // The shop's rolls replace the presets (the first one chosen); its remembered sizes fill "Saved sizes".
  useEffect(() => {
    if (!files) return;
    let live = true;
    files.listRolls().then(
      (rows) => {
        if (!live) return;
        const mine = shopRollChoices(rows ?? []);
        setShopChoices(mine);
        if (mine.length === 0) return;
        setDraft((d) => {
          const active = d.blankId !== null ? blanksStore.getState().blanks.find((b) => b.id === d.blankId) : undefined;
          if (active) return { ...d, choiceId: findChoice(mine, active.material, active.materialRollId)?.id ?? mine[0]!.id };
          return draftFromChoice(mine[0], d.orientation, null, d.origin);
        });
      },
      (e: unknown) => {
        if (live) reportFailure(e, "Loading the shop's material rolls");
      },
    );
    files.listLayouts().then(
      (rows) => {
        if (live) setLayouts((rows ?? []).slice(0, savedSizesShown));
      },
      (e: unknown) => {
        if (live) reportFailure(e, "Loading saved blank sizes");
      },
    );
    return () => {
      live = false;
    };
  }, [files]);

  // Typed values follow a change of the display unit.
  useEffect(
    () =>
      subscribeUnits(() => {
        const from = unitsRef.current;
        const to = currentUnits();
        unitsRef.current = to;
        setUnitsShown(to);
        setDraft((d) => ({
          ...d,
          width: convertTyped(d.width, from, to, "normal"),
          height: convertTyped(d.height, from, to, "normal"),
          thickness: convertTyped(d.thickness, from, to, "fine"),
        }));
      }),
    [],
  );

  const choice = choices.find((c) => c.id === draft.choiceId) ?? null;
  const editing = draft.blankId !== null && blanks.some((b) => b.id === draft.blankId) ? draft.blankId : null;

  const handEngine = () => {
    const state = blanksStore.getState();
    engine?.setBlanks(state.blanks, state.activeId);
  };

  const pickBlank = (blank: MaterialBlank) => {
    blanksStore.getState().setActive(blank.id);
    if (engine && !engine.setActiveBlank(blank.id)) handEngine();
    setDraft(draftOf(blank, choices));
  };

  const removeBlank = (id: string) => {
    blanksStore.getState().remove(id);
    handEngine();
    const next = blanksStore.getState().active();
    setDraft(next ? draftOf(next, choices) : draftFromChoice(choice ?? choices[0], "landscape", null, 0));
  };

  const chooseMaterial = (id: string) => {
    const picked = choices.find((c) => c.id === id);
    setDraft((d) => draftFromChoice(picked, d.orientation, d.blankId, d.origin));
  };

  const setOrientation = (orientation: BlankOrientation) => {
    if (orientation === draft.orientation) return;
    setDraft((d) => ({ ...d, orientation, width: d.height, height: d.width }));
  };

  const pickSaved = (id: string) => {
    setSavedPick(id);
    const row = layouts.find((l) => l.id === id);
    if (!row) return;
    const w = Number(row.blank_w_in);
    const h = Number(row.blank_h_in);
    if (!(w > 0 && h > 0)) return;
    const anchor = anchorNames.indexOf((row.origin_anchor ?? "") as (typeof anchorNames)[number]);
    const byRoll = row.material_roll_id ? choices.find((c) => c.rollId === row.material_roll_id) : undefined;
    const t = Number(row.thickness_in);
    setDraft((d) => ({
      ...d,
      choiceId: byRoll?.id ?? d.choiceId,
      width: typedLength(w, "normal"),
      height: typedLength(h, "normal"),
      thickness: Number.isFinite(t) && t > 0 ? typedLength(t, "fine") : d.thickness,
      orientation: orientationOf(w, h),
      origin: anchor >= 0 ? anchor : d.origin,
    }));
  };

  const forgetSaved = () => {
    if (!files || savedPick === "") return;
    const id = savedPick;
    files.deleteLayout(id).then(
      () => {
        setLayouts((rows) => rows.filter((r) => r.id !== id));
        setSavedPick("");
        notify("Saved size forgotten.", "success");
      },
      (e: unknown) => reportFailure(e, "Forgetting a saved blank size"),
    );
  };

  const apply = () => {
    const widthIn = parseLength(draft.width, units);
    const heightIn = parseLength(draft.height, units);
    if (widthIn === null || heightIn === null || !(widthIn > 0) || !(heightIn > 0)) return;
    const typedThickness = parseLength(draft.thickness, units);
    const thicknessIn = typedThickness !== null && typedThickness > 0 ? typedThickness : null;
    const fields = {
      widthIn,
      heightIn,
      origin: draft.origin,
      material: choice ? materialLabel(choice, units) : "",
      materialRollId: choice?.rollId ?? null,
      thicknessIn,
    };
    const store = blanksStore.getState();
    let id: string;
    if (editing !== null) {
      store.update(editing, fields);
      store.setActive(editing);
      id = editing;
    } else {
      id = store.add(fields);
    }
    const state = blanksStore.getState();
    if (engine) {
      engine.setBlanks(state.blanks, id);
      if (movePattern) engine.placeOnBlank(draft.origin);
      engine.revealBlank(id);
      if (engine.patternFitsBlank() === false) notify("The pattern is larger than this blank — it will not fit on one sheet.", "warn");
    }
    if (remember && hasService && files) {
      const input: SaveLayoutInput = {
        blankWIn: widthIn,
        blankHIn: heightIn,
        thicknessIn,
        materialRollId: choice?.rollId ?? null,
        name: rememberedName(choice, widthIn, heightIn, units),
        originAnchor: anchorNames[draft.origin] ?? "top-left",
        orientation: orientationOf(widthIn, heightIn),
      };
      files.saveLayout(input).then(
        () => notify("Blank size remembered for this shop.", "success"),
        (e: unknown) => reportFailure(e, "Remembering this blank"),
      );
    }
    onClose();
  };

  const startNew = () => setDraft(draftFromChoice(choice ?? choices[0], "landscape", null, 0));
  const unit = unitLabel(units);

  return (
    <DialogFrame onClose={onClose} title={translate("Material Blanks")} titleId="blanks-title" className="blanks" boxProps={{ "aria-labelledby": "blanks-title" }}>
      <div className="dlg__body blanks__body">
        <div className="blanks__side">
          <div className="blanks__head">
            <span className="fields__label">{translate("Blanks")}</span>
            <span className="dlg__spacer" />
            <button type="button" className="btn btn--small" title={translate("Add another blank")} aria-label={translate("Add another blank")} onClick={startNew}>
              +
            </button>
          </div>
          <div className="lst blanks__list" role="list">
            {blanks.map((b) => (
              <div
                key={b.id}
                role="listitem"
                className="lst__row blanks__row"
                data-chosen={b.id === editing}
                data-blank={b.id}
                title={translate("Edit this blank, and make it the one commands act on")}
                onClick={() => pickBlank(b)}
              >
                <span className="blanks__dot" aria-hidden="true">
                  {b.id === activeId ? "●" : ""}
                </span>
                <span className="blanks__name" title={b.material !== "" ? materialShown(b.material) : undefined}>
                  {b.material !== "" ? materialShown(b.material) : translate("Unnamed")}
                </span>
                <span className="blanks__size">{sizeShown(b.widthIn, b.heightIn, "coarse", units)}</span>
                <button
                  type="button"
                  className="blanks__x"
                  title={translate("Remove this blank. Parts on it stay where they are.")}
                  aria-label={translate("Remove this blank. Parts on it stay where they are.")}
                  onClick={(e) => {
                    e.stopPropagation();
                    removeBlank(b.id);
                  }}
                >
                  ✕
                </button>
              </div>
            ))}
            <button type="button" className="lst__row blanks__add" onClick={startNew}>
              + {translate("Add another blank")}
            </button>
          </div>
        </div>
        <div className="fields blanks__fields">
          <label className="blanks__field">
            <span className="fields__label">{translate("Material")}</span>
            <select className="fields__in" aria-label={translate("Material")} value={draft.choiceId} onChange={(e) => chooseMaterial(e.target.value)}>
              {choices.map((c) => (
                <option key={c.id} value={c.id}>
                  {materialShown(materialLabel(c, units))}
                </option>
              ))}
            </select>
          </label>
          {files && layouts.length > 0 && (
            <div className="blanks__field">
              <span className="fields__label">{translate("Saved sizes")}</span>
              <div className="blanks__saved">
                <select className="fields__in" aria-label={translate("Saved sizes")} value={savedPick} onChange={(e) => pickSaved(e.target.value)}>
                  <option value="">{translate("— pick a remembered blank —")}</option>
                  {layouts.map((l) => (
                    <option key={l.id} value={l.id}>
                      {l.name && l.name.trim() !== "" ? l.name : rememberedName(null, Number(l.blank_w_in), Number(l.blank_h_in), units)}
                    </option>
                  ))}
                </select>
                <button
                  type="button"
                  className="btn btn--small"
                  disabled={savedPick === ""}
                  title={translate("Take this size off the shop's list. The blank on the canvas stays.")}
                  onClick={forgetSaved}
                >
                  {translate("Forget")}
                </button>
              </div>
            </div>
          )}
          <div className="blanks__pair">
            <label className="blanks__field">
              <span className="fields__label">{translate("Width")}</span>
              <span className="blanks__in">
                <input className="fields__in" aria-label={translate("Width")} inputMode="decimal" value={draft.width} onChange={(e) => setDraft({ ...draft, width: e.target.value })} />
                <span className="fields__unit">{unit}</span>
              </span>
            </label>
            <label className="blanks__field">
              <span className="fields__label">{translate("Height")}</span>
              <span className="blanks__in">
                <input className="fields__in" aria-label={translate("Height")} inputMode="decimal" value={draft.height} onChange={(e) => setDraft({ ...draft, height: e.target.value })} />
                <span className="fields__unit">{unit}</span>
              </span>
            </label>
          </div>
          <div className="blanks__pair">
            <label className="blanks__field">
              <span className="fields__label">{translate("Thickness")}</span>
              <span className="blanks__in">
                <input
                  className="fields__in"
                  aria-label={translate("Thickness")}
                  inputMode="decimal"
                  value={draft.thickness}
                  onChange={(e) => setDraft({ ...draft, thickness: e.target.value })}
                />
                <span className="fields__unit">{unit}</span>
              </span>
            </label>
            {choice && choice.remainingYd !== null && (
              <div className="blanks__field">
                <span className="fields__label">{translate("On the roll")}</span>
                <span className="blanks__value">{remainingText(choice.remainingYd, units)}</span>
              </div>
            )}
          </div>
          <div className="blanks__field">
            <span className="fields__label">{translate("Orientation")}</span>
            <div className="fields__row" role="group" aria-label={translate("Orientation")}>
              <button
                type="button"
                className="fields__toggle"
                aria-pressed={draft.orientation === "landscape"}
                title={translate("The long side runs along the roll")}
                onClick={() => setOrientation("landscape")}
              >
                {translate("Landscape")}
              </button>
              <button
                type="button"
                className="fields__toggle"
                aria-pressed={draft.orientation === "portrait"}
                title={translate("The long side runs across the roll")}
                onClick={() => setOrientation("portrait")}
              >
                {translate("Portrait")}
              </button>
            </div>
          </div>
          <label className="blanks__check">
            <input type="checkbox" checked={movePattern} onChange={(e) => setMovePattern(e.target.checked)} />
            {translate("Move the pattern onto the blank")}
          </label>
          {hasService && (
            <label className="blanks__check">
              <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
              {translate("Remember this size")}
            </label>
          )}
        </div>
      </div>
      <div className="dlg__foot">
        <button
          type="button"
          className="btn"
          disabled={editing === null}
          title={translate("Take this sheet off the canvas. Parts on it stay where they are.")}
          onClick={() => editing !== null && removeBlank(editing)}
        >
          {translate("Remove this blank")}
        </button>
        {blanks.length > 1 && (
          <button
            type="button"
            className="btn"
            title={translate("Take every sheet off the canvas")}
            onClick={() => {
              blanksStore.getState().clear();
              handEngine();
              startNew();
            }}
          >
            {translate("Clear all")}
          </button>
        )}
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {translate("Cancel")}
        </button>
        <button type="button" className="btn btn--primary" onClick={apply}>
          {translate("Apply")}
        </button>
      </div>
    </DialogFrame>
  );
}
