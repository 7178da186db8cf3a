// The shop application form: one page of sections, checked as the user sends
// it (and live after the first Send), filed through the given function.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { ZeftError, toZeftError } from "../../foundation/errors";
import { notify, reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { makerWebSite } from "../settings";
import { fileShopApplication } from "./calls";
import {
  applicationConflictCodes,
  applicationDefaults,
  applicationFieldRequired,
  applicationFieldShown,
  applicationFields,
  applicationSections,
  defaultNoneBox,
  isApplicationValueKey,
  shippingKeys,
  type ApplicationField,
  type ApplicationFormValues,
  type ApplicationRecord,
  type ApplicationSection,
  type ApplicationValueKey,
} from "./fields";
import { applicationFieldError, applicationRefusalText, linkExamples, type ApplicationErrors } from "./rules";

export const applicationSentText = "Application sent. ZEFT's back office reviews it and the shop is created on approval.";
export const sendingAction = "Sending your shop application";
export const defaultLeadText =
  "ZEFT's back office checks these details before the shop account is created, and everything here goes to a person, not a machine. If anything about the business is unusual, write it out in full in the address line rather than abbreviating it.";
export const closingNoteText =
  "Nothing is created when you press Send — the application is queued for review. The tax ID is stored as you type it and is not checked against any format: every country issues a different one, and a reviewer reads it anyway.";
export const shippingBoxText = "Film ships somewhere other than the business address";

export interface ShopApplicationFormProps {
  /** The signed-in address, when there is one. */
  accountEmail?: string | null;
  /** An earlier application whose answers fill the form. */
  previous?: ApplicationRecord | null;
  onCancel: () => void;
  onSubmitted: (application: ApplicationRecord) => void;
  onConflict?: () => void;
  /** The filing function; `fileShopApplication` when none is given. */
  submit?: (values: ApplicationFormValues) => Promise<ApplicationRecord>;
  cancelLabel?: string;
  /** A paragraph in place of the default lead. */
  lead?: ReactNode;
}

/** The answers of an earlier application carried into a new one. */
const carriedKeys: readonly ApplicationValueKey[] = [
  "businessName", "firstName", "lastName", "jobTitle",
  "addressLine1", "addressLine2", "city", "region", "postalCode", "country",
  "shipLine1", "shipLine2", "shipCity", "shipRegion", "shipPostalCode", "shipCountry", "shipAttention",
  "website", "websiteNone", "socialUrl", "socialNone", "mapUrl", "mapNone",
  "affiliated", "affiliationNote", "heardAbout", "language", "phone",
];

export function initialApplicationValues(previous: ApplicationRecord | null | undefined, accountEmail: string | null | undefined): ApplicationFormValues {
  const values: ApplicationFormValues = { ...applicationDefaults };
  if (previous) {
    for (const key of carriedKeys) {
      const value = (previous as unknown as Record<string, unknown>)[key];
      values[key] = typeof value === "string" ? value : "";
    }
  }
  values.email = previous?.email || accountEmail || "";
  return values;
}

function Field(props: {
  field: ApplicationField;
  values: ApplicationFormValues;
  error: string | undefined;
  onChange: (key: ApplicationValueKey, value: string) => void;
  onNone: (field: ApplicationField, ticked: boolean) => void;
}) {
  const { field, values, error, onChange, onNone } = props;
  const id = `app-${field.key}`;
  const value = values[field.key];
  const required = applicationFieldRequired(field, values);
  const noneTicked = field.noneKey !== undefined && values[field.noneKey] === "none";
  const invalid = error !== undefined ? true : undefined;

  let hint: string | null = field.hint === null ? null : translate(field.hint, { site: makerWebSite });
  if (hint !== null && (field.key === "socialUrl" || field.key === "mapUrl")) {
    hint = `${hint} ${translate("For example")}: ${linkExamples(field.key, values.country)}.`;
  }
  const under =
    error !== undefined ? (
      <p className="appform__err" data-testid={`apply-err-${field.key}`}>
        {error}
      </p>
    ) : hint !== null ? (
      <p className="appform__hint">{hint}</p>
    ) : null;
  const mark = required ? (
    <span className="appform__req" title={translate("Required")}>
      *
    </span>
  ) : (
    <span className="appform__opt">{translate("optional")}</span>
  );

  if (field.kind === "tick") {
    return (
      <div className="appform__field appform__field--tick" data-testid={`apply-field-${field.key}`}>
        <label className="appform__tick">
          <input
            id={id}
            type="checkbox"
            data-testid={`apply-consent-${field.key}`}
            checked={value === "yes"}
            aria-invalid={invalid}
            onChange={(e) => onChange(field.key, e.target.checked ? "yes" : "")}
          />
          <span>
            {translate(field.label)} {mark}
          </span>
        </label>
        {under}
      </div>
    );
  }

  let input: ReactNode;
  if (field.kind === "choice") {
    const choices = field.choices ?? [];
    const known = value === "" || choices.some((c) => c.value === value);
    input = (
      <select id={id} name={field.key} autoComplete={field.autocomplete} value={value} aria-invalid={invalid} onChange={(e) => onChange(field.key, e.target.value)}>
        {field.emptyOption !== undefined ? <option value="">{translate(field.emptyOption)}</option> : value === "" ? <option value="" /> : null}
        {!known && <option value={value}>{value}</option>}
        {choices.map((c) => (
          <option key={c.value} value={c.value}>
            {translate(c.label)}
          </option>
        ))}
      </select>
    );
  } else if (field.kind === "note") {
    input = <textarea id={id} name={field.key} rows={3} value={value} aria-invalid={invalid} onChange={(e) => onChange(field.key, e.target.value)} />;
  } else {
    input = (
      <input
        id={id}
        name={field.key}
        type={field.kind === "text" ? "text" : field.kind}
        inputMode={field.kind === "tel" ? "tel" : undefined}
        autoComplete={field.autocomplete}
        value={value}
        disabled={noneTicked || undefined}
        aria-invalid={invalid}
        onChange={(e) => onChange(field.key, e.target.value)}
      />
    );
  }

  return (
    <div className={`appform__field${field.half ? " appform__field--half" : ""}`} data-testid={`apply-field-${field.key}`}>
      <label className="appform__label" htmlFor={id}>
        {translate(field.label)} {mark}
      </label>
      {input}
      {field.noneKey !== undefined && (
        <label className="appform__none">
          <input type="checkbox" data-testid={`apply-none-${field.key}`} checked={noneTicked} onChange={(e) => onNone(field, e.target.checked)} />
          <span>{translate(field.noneBox ?? defaultNoneBox)}</span>
        </label>
      )}
      {under}
    </div>
  );
}

function sectionNote(section: ApplicationSection): string | null {
  return section.note === null ? null : translate(section.note);
}

export function ShopApplicationForm(props: ShopApplicationFormProps) {
  useLanguage();
  const { accountEmail, previous, onCancel, onSubmitted, onConflict, submit, cancelLabel, lead } = props;
  const [values, setValues] = useState<ApplicationFormValues>(() => initialApplicationValues(previous, accountEmail));
  const [errors, setErrors] = useState<ApplicationErrors>({});
  const [tried, setTried] = useState(false);
  const [sending, setSending] = useState(false);
  const [shipOpen, setShipOpen] = useState(() => (previous?.shipLine1 ?? "") !== "");
  const [focusRequest, setFocusRequest] = useState<{ key: ApplicationValueKey } | null>({ key: "businessName" });
  const formRef = useRef<HTMLFormElement>(null);

  // Focus follows a request once the form is enabled again and the field is drawn.
  useEffect(() => {
    if (!focusRequest || sending) return;
    const el = formRef.current?.querySelector<HTMLElement>(`#app-${focusRequest.key}`);
    el?.focus();
    setFocusRequest(null);
  }, [focusRequest, sending, shipOpen]);

  const update = (next: ApplicationFormValues) => {
    setValues(next);
    if (tried) setErrors(applicationFieldError(next));
  };
  const change = (key: ApplicationValueKey, value: string) => update({ ...values, [key]: value });
  const changeNone = (field: ApplicationField, ticked: boolean) => {
    if (!field.noneKey) return;
    update(ticked ? { ...values, [field.noneKey]: "none", [field.key]: "" } : { ...values, [field.noneKey]: "" });
  };
  const toggleShipping = (open: boolean) => {
    setShipOpen(open);
    if (!open) {
      const emptied = { ...values };
      for (const key of shippingKeys) emptied[key] = "";
      update(emptied);
    }
  };
  const focusField = (key: ApplicationValueKey) => {
    if ((shippingKeys as readonly string[]).includes(key)) setShipOpen(true);
    setFocusRequest({ key });
  };

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    setTried(true);
    const found = applicationFieldError(values);
    setErrors(found);
    const first = applicationFields.find((f) => found[f.key] !== undefined);
    if (first) {
      focusField(first.key);
      return;
    }
    setSending(true);
    try {
      const record = await (submit ?? fileShopApplication)(values);
      notify(applicationSentText, "success");
      onSubmitted(record);
    } catch (thrown) {
      const error = toZeftError(thrown);
      const named = error.code === "ZEFT_INVALID_APPLICATION" && isApplicationValueKey(error.field) ? error.field : null;
      const shownField = named !== null && applicationFields.some((f) => f.key === named) && applicationFieldShown(named, values);
      const refusal = applicationRefusalText(error);
      if (named !== null && shownField) {
        setErrors((now) => ({ ...now, [named]: refusal ?? translate(error.message) }));
        focusField(named);
      } else {
        const told = refusal === null ? error : new ZeftError(error.code, refusal, error, error.field);
        const view = reportFailure(told, sendingAction);
        if (view.denied || applicationConflictCodes.includes(error.code)) onConflict?.();
      }
    } finally {
      setSending(false);
    }
  };

  const retax = previous ? (
    <p className="appform__retax" data-testid="apply-retax">
      {translate("Your earlier answers are filled in. The Tax ID is not: ZEFT keeps only its last four characters")}
      {previous.taxIdLast4 ? ` (…${previous.taxIdLast4})` : ""}
      {translate(", so that one has to be typed again.")}
    </p>
  ) : null;

  return (
    <form ref={formRef} className="appform" data-testid="apply-form" noValidate
      onSubmit={(event) => {
        send(event).catch((thrown: unknown) => reportFailure(thrown, sendingAction));
      }}
    >
      <header className="appform__head">
        <h2 className="appform__title">{translate("Apply for a shop account")}</h2>
        <span className="badge">{translate("reviewed by ZEFT")}</span>
      </header>
      {lead ?? <p className="appform__lead">{translate(defaultLeadText)}</p>}
      {retax}
      <fieldset className="appform__body" disabled={sending}>
        {applicationSections.map((section) => {
          const fields = applicationFields.filter((f) => f.section === section.key && applicationFieldShown(f.key, values));
          if (fields.length === 0) return null;
          const isShipping = section.key === "shipping";
          const note = sectionNote(section);
          return (
            <section key={section.key} className="appform__section" data-section={section.key}>
              <h3 className="appform__sectitle">{translate(section.title)}</h3>
              {(!isShipping || shipOpen) && note !== null && <p className="appform__note">{note}</p>}
              {isShipping && (
                <label className="appform__none appform__shipbox">
                  <input type="checkbox" data-testid="apply-ship-open" checked={shipOpen} onChange={(e) => toggleShipping(e.target.checked)} />
                  <span>{translate(shippingBoxText)}</span>
                </label>
              )}
              {(!isShipping || shipOpen) && (
                <div className="appform__grid">
                  {fields.map((field) => (
                    <Field key={field.key} field={field} values={values} error={errors[field.key]} onChange={change} onNone={changeNone} />
                  ))}
                </div>
              )}
            </section>
          );
        })}
      </fieldset>
      <div className="appform__foot">
        <button type="submit" className="btn btn--primary" data-testid="apply-submit" disabled={sending}>
          {translate(sending ? "Sending…" : "Send application")}
        </button>
        <button type="button" className="btn" data-testid="apply-cancel" disabled={sending} onClick={onCancel}>
          {translate(cancelLabel ?? "Cancel")}
        </button>
      </div>
      <p className="appform__closing">{translate(closingNoteText)}</p>
    </form>
  );
}
