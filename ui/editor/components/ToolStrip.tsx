// One tool option strip under the toolbar: its fields, its extra buttons,
// Apply and Close. The shell keeps the values (useToolStripValues) and says
// what Apply and the extras do; the strip only shows them and takes input.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type CSSProperties, type KeyboardEvent as ReactKeyboardEvent, type ReactElement } from "react";
import { advancedStore } from "../../foundation/switches";
import { translate } from "../../foundation/translate";
import { currentUnits, formatLength, subscribeUnits, unitLabel, type UnitSystem } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { convertStripValues, initialStripValues, type StripValues } from "../strips/stripValues";
import { toolStripDefs, type StripExtra, type StripField, type ToolStripDef, type ToolStripId } from "../strips/toolStripDefs";

export interface ToolStripProps {
  id: ToolStripId;
  values: StripValues;
  onChange(key: string, value: string): void;
  onApply(): void;
  onExtra?(key: string): void;
  onClose(): void;
  /** Parts selected in the engine. */
  selected: number;
  /** The engine is working (Apply shows "Working…"). */
  busy: boolean;
  /** Nodes picked with the node tool. */
  nodePicks?: number;
}

/** Whether Apply may run: the strip has one, the engine is idle, and there is a selection unless the strip needs none. */
export function canApplyStrip(def: ToolStripDef, selected: number, busy: boolean): boolean {
  return !def.noApply && !busy && (selected > 0 || def.applyWithoutSelection === true);
}

/** Whether Enter from this element, on this page, applies the strip. */
export function enterApplies(target: Element | null, strip: Element | null): boolean {
  if (typeof document !== "undefined" && document.querySelector(".modal, dialog[open], [role='dialog']")) return false;
  if (!target || target === document.body) return true;
  if (target.closest("button, a, textarea, select, [contenteditable=''], [contenteditable='true']")) return false;
  if (target instanceof HTMLInputElement) return strip !== null && strip.contains(target);
  return true;
}

/** The values of an open strip, kept in the display unit: typed lengths follow a change of unit. */
export function useToolStripValues(id: ToolStripId): [StripValues, (key: string, value: string) => void, () => void] {
  const [state, setState] = useState(() => ({ id, units: currentUnits(), values: initialStripValues(toolStripDefs[id], currentUnits()) }));
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);
  let current = state;
  if (state.id !== id) current = { id, units, values: initialStripValues(toolStripDefs[id], units) };
  else if (state.units !== units) current = { id, units, values: convertStripValues(toolStripDefs[id], state.values, state.units, units) };
  if (current !== state) setState(current);
  const set = useCallback((key: string, value: string) => setState((s) => ({ ...s, values: { ...s.values, [key]: value } })), []);
  const reset = useCallback(() => setState((s) => ({ ...s, values: initialStripValues(toolStripDefs[s.id], s.units) })), []);
  return [current.values, set, reset];
}

function iconStyle(stem: string): CSSProperties {
  const vars: Record<string, string> = {};
  for (let n = 1; n <= 4; n++) vars[`--i${n}`] = `url("/assets/${stem}-${n}.svg")`;
  return vars as CSSProperties;
}

function lengthChoiceLabel(inches: number, field: StripField, units: UnitSystem): string {
  return inches === 0 ? translate("None") : formatLength(inches, field.tier ?? "fine", units);
}

interface FieldProps {
  field: StripField;
  value: string;
  units: UnitSystem;
  onChange(value: string): void;
  onCtrlEnter(): void;
}

function Field({ field, value, units, onChange, onCtrlEnter }: FieldProps): ReactElement {
  const title = field.title ? translate(field.title) : undefined;
  const label = <span className="strip__label">{translate(field.label)}</span>;
  const wide = field.wide ? " strip__in--wide" : "";
  switch (field.kind) {
    case "check":
      return (
        <label className="strip__field strip__field--check" title={title}>
          <input type="checkbox" data-key={field.key} checked={value === "1"} onChange={(e) => onChange(e.target.checked ? "1" : "0")} />
          {label}
        </label>
      );
    case "select":
    case "lengthSelect": {
      const options =
        field.kind === "select"
          ? (field.options ?? []).map((o) => ({ value: o.value, label: translate(o.label) }))
          : (field.lengthOptions ?? []).map((inches) => ({ value: String(inches), label: lengthChoiceLabel(inches, field, units) }));
      return (
        <label className="strip__field" title={title}>
          {label}
          <select className={`strip__in strip__in--choice${wide}`} data-key={field.key} value={value} onChange={(e) => onChange(e.target.value)}>
            {options.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
      );
    }
    case "multiline":
      return (
        <label className="strip__field" title={title}>
          {label}
          <textarea
            className={`strip__in strip__text${wide}`}
            data-key={field.key}
            id={field.key === "text" ? "strip-text" : undefined}
            rows={2}
            value={value}
            onChange={(e) => onChange(e.target.value)}
            onKeyDown={(e: ReactKeyboardEvent<HTMLTextAreaElement>) => {
              if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
                e.preventDefault();
                onCtrlEnter();
              }
            }}
          />
        </label>
      );
    default:
      return (
        <label className="strip__field" title={title}>
          {label}
          <input
            className={`strip__in${field.kind === "string" ? "" : " strip__in--number"}${wide}`}
            data-key={field.key}
            type="text"
            inputMode={field.kind === "string" ? "text" : "decimal"}
            spellCheck={false}
            value={value}
            onChange={(e) => onChange(e.target.value)}
          />
          {field.kind === "length" && <span className="strip__unit">{unitLabel(units)}</span>}
        </label>
      );
  }
}

function Extra({ extra, disabled, onPress }: { extra: StripExtra; disabled: boolean; onPress(): void }): ReactElement {
  const label = translate(extra.label);
  const title = disabled ? translate("Pick a node first") : extra.icon ? label : translate(extra.title);
  if (extra.icon) {
    return (
      <button type="button" className="strip__icon" data-extra={extra.key} title={title} aria-label={label} disabled={disabled} onClick={onPress}>
        <span className="icon" style={iconStyle(extra.icon)} />
      </button>
    );
  }
  return (
    <button type="button" className="strip__btn" data-extra={extra.key} title={title} disabled={disabled} onClick={onPress}>
      {label}
    </button>
  );
}

export function ToolStrip({ id, values, onChange, onApply, onExtra, onClose, selected, busy, nodePicks = 0 }: ToolStripProps): ReactElement {
  useLanguage();
  const def = toolStripDefs[id];
  const advanced = advancedStore((s) => s.on);
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);
  const stripRef = useRef<HTMLDivElement>(null);
  const canApply = canApplyStrip(def, selected, busy);
  const apply = useRef(onApply);
  apply.current = onApply;

  useEffect(() => {
    if (!canApply) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Enter" || e.defaultPrevented || e.isComposing || e.ctrlKey || e.metaKey || e.altKey) return;
      if (!enterApplies(document.activeElement, stripRef.current)) return;
      e.preventDefault();
      apply.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [canApply]);

  const fields = def.fields.filter((f) => advanced || !f.advanced);
  const extras = def.extras.filter((x) => advanced || !x.advanced);
  let applyTitle: string | undefined;
  if (!def.noApply && !busy && !canApply) applyTitle = translate("Select an object first");

  return (
    <div className="strip" ref={stripRef} data-strip={id} role="toolbar" aria-label={translate(def.title)}>
      <span className="strip__title">{translate(def.title)}</span>
      {fields.map((field) => (
        <Field
          key={field.key}
          field={field}
          value={values[field.key] ?? ""}
          units={units}
          onChange={(value) => onChange(field.key, value)}
          onCtrlEnter={() => {
            if (canApply) apply.current();
          }}
        />
      ))}
      {extras.length > 0 && (
        <span className="strip__extras">
          {extras.map((extra) => (
            <Extra key={extra.key} extra={extra} disabled={extra.needsPick === true && nodePicks === 0} onPress={() => onExtra?.(extra.key)} />
          ))}
        </span>
      )}
      <span className="strip__spacer" />
      {!def.noApply && (
        <button type="button" className="strip__btn strip__btn--apply" data-action="apply" disabled={!canApply} title={applyTitle} onClick={() => apply.current()}>
          {busy ? translate("Working…") : translate("Apply")}
        </button>
      )}
      <button type="button" className="strip__btn" data-action="close" onClick={onClose}>
        {translate("Close")}
      </button>
    </div>
  );
}
