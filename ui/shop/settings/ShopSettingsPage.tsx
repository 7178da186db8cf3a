// The Settings face: what quotes are priced from and printed under — the
// shop's rates, difficulty levels, masters, films and letterhead. Everything
// lives on the service; each field saves by itself when it is left.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type InputHTMLAttributes, type ReactNode } from "react";
import { toZeftError } from "../../foundation/errors";
import { notify, reportFailure } from "../../foundation/notices";
import { currentLanguage, translate } from "../../foundation/translate";
import { areaUnitLabel, currentUnits, subscribeUnits } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient, type ServiceClient } from "../../service/client";
import type { DifficultyLevel, Letterhead, PayKind, ShopMaterial, ShopRates, ShopWorker } from "../../service/shopProfile";
import { currencyChoices, marginText, numberText, perAreaText, perSqftOf, typedNumber } from "./values";

/** The logo types the letterhead takes. */
export const logoTypes = "image/png,image/jpeg,image/webp,image/svg+xml";

const t = translate;

type FieldProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "onBlur"> & {
  /** What the stored record says, as text. */
  value: string;
  /** Saves the typed text; true when the field may show the record again, false to keep what was typed. */
  onCommit(text: string): Promise<boolean>;
  multiline?: boolean;
};

/** An input that saves when it is left (or on Enter) and keeps what was typed when the save fails. */
function Field({ value, onCommit, multiline, className, ...rest }: FieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = async () => {
    if (draft === null) return;
    if (await onCommit(draft)) setDraft(null);
  };
  const common = {
    className: `fields__in ${className ?? ""}`.trim(),
    value: draft ?? value,
    onBlur: () => void commit(),
  };
  if (multiline) {
    return <textarea {...common} placeholder={rest.placeholder} aria-label={rest["aria-label"]} title={rest.title} onChange={(e) => setDraft(e.target.value)} />;
  }
  return (
    <input
      type="text"
      {...rest}
      {...common}
      onChange={(e) => setDraft(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") e.currentTarget.blur();
      }}
    />
  );
}

function Row({ label, title, children }: { label: string; title?: string; children: ReactNode }) {
  return (
    <label className="settings__row" title={title ? t(title) : undefined}>
      <span className="settings__label">{t(label)}</span>
      {children}
    </label>
  );
}

function Card({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="settings__card">
      <h3 className="settings__title">{t(title)}</h3>
      {children}
    </section>
  );
}

export function ShopSettingsPage({ active }: { active: boolean }) {
  useLanguage();
  const client = serviceClient();
  if (!client) {
    return (
      <div className="settings">
        <p className="settings__none">{t("These settings live on the ZEFT service; this build has none configured.")}</p>
      </div>
    );
  }
  return <Settings client={client} active={active} />;
}

interface Reads {
  rates: ShopRates | null;
  letterhead: Letterhead | null;
  films: ShopMaterial[] | null;
  masters: ShopWorker[] | null;
  levels: DifficultyLevel[] | null;
}

function Settings({ client, active }: { client: ServiceClient; active: boolean }) {
  const files = client.files;
  const units = useSyncExternalStore(subscribeUnits, currentUnits);
  const [reads, setReads] = useState<Reads>({ rates: null, letterhead: null, films: null, masters: null, levels: null });
  const [failures, setFailures] = useState<string[]>([]);
  const [logoUrl, setLogoUrl] = useState<string | null>(null);
  const logoRef = useRef<string | null>(null);
  const logoInput = useRef<HTMLInputElement>(null);
  const [newMaster, setNewMaster] = useState<{ name: string; hour: string; kind: PayKind; amount: string }>({ name: "", hour: "", kind: "percent", amount: "" });
  const [newFilm, setNewFilm] = useState({ name: "", cost: "" });

  const put = useCallback(<K extends keyof Reads>(key: K, value: Reads[K]) => setReads((r) => ({ ...r, [key]: value })), []);

  const showLogo = useCallback((logo: Blob | null) => {
    if (logoRef.current !== null) URL.revokeObjectURL(logoRef.current);
    logoRef.current = logo ? URL.createObjectURL(logo) : null;
    setLogoUrl(logoRef.current);
  }, []);

  useEffect(
    () => () => {
      if (logoRef.current !== null) URL.revokeObjectURL(logoRef.current);
    },
    [],
  );

  const load = useCallback(async () => {
    const reading: Array<[string, () => Promise<void>]> = [
      ["the rates", async () => put("rates", await files.rates())],
      [
        "the letterhead",
        async () => {
          const letterhead = await files.letterhead();
          put("letterhead", letterhead);
          showLogo(letterhead.logoPath ? await files.logo() : null);
        },
      ],
      ["the film list", async () => put("films", await files.listMaterials())],
      ["the masters", async () => put("masters", await files.listWorkers())],
      ["the difficulty levels", async () => put("levels", await files.difficulty())],
    ];
    const outcomes = await Promise.allSettled(reading.map(([, read]) => read()));
    setFailures(
      outcomes.flatMap((outcome, i) => (outcome.status === "rejected" ? [`${t(reading[i]![0])} — ${t(toZeftError(outcome.reason).message)}`] : [])),
    );
  }, [files, put, showLogo]);

  useEffect(() => {
    if (active) void load();
  }, [active, load]);

  /** Runs one save: "Saved." after it, or the failure reported under the field's action name. */
  const save = async (action: string, work: () => Promise<void>): Promise<boolean> => {
    try {
      await work();
      notify("Saved.");
      return true;
    } catch (failure) {
      reportFailure(failure, action);
      return false;
    }
  };

  const { rates, letterhead, films, masters, levels } = reads;
  const currency = rates?.quoteCurrency ?? "RUB";
  const areaUnit = areaUnitLabel("large", units);

  // ---- rates ----
  const rateField = (key: "labourRate" | "labourCost" | "materialMarkup" | "taxRate" | "cardFeeRate", action: string) => async (text: string) => {
    const value = typedNumber(text);
    if (rates !== null && value === rates[key]) return true;
    return save(action, async () => put("rates", await files.setRates({ [key]: value })));
  };
  const markup = rates?.materialMarkup ?? null;

  const ratesCard = (
    <Card title="What an hour is worth">
      <div className="settings__grid">
        <Row label="Charged an hour">
          <Field value={numberText(rates?.labourRate)} inputMode="decimal" onCommit={rateField("labourRate", "the hourly rate")} />
        </Row>
        <Row label="Costs an hour">
          <Field value={numberText(rates?.labourCost)} inputMode="decimal" onCommit={rateField("labourCost", "the hourly wage")} />
        </Row>
        <Row label="Material markup" title="A multiplier over what the film cost you. ×2.5 sells a roll's worth of film at two and a half times what you paid.">
          <Field value={numberText(markup)} inputMode="decimal" onCommit={rateField("materialMarkup", "the material markup")} />
        </Row>
        <Row label="Quote currency">
          <select
            className="fields__in"
            value={currency}
            onChange={(e) => {
              const code = e.target.value;
              void save("the quote currency", async () => put("rates", await files.setRates({ quoteCurrency: code })));
            }}
          >
            {currencyChoices(currency, currentLanguage()).map((c) => (
              <option key={c.code} value={c.code}>
                {c.label}
              </option>
            ))}
          </select>
        </Row>
        <p className="settings__note settings__wide">{t("Nothing is converted — the figures you typed are shown in the new currency as they are.")}</p>
        <Row
          label="Tax is called"
          title="What the tax line is called on your proposals. Leave it empty and the market's own word is used — НДС for a Russian shop, Sales tax for every other."
        >
          <Field
            value={rates?.taxLabel ?? ""}
            placeholder={t("as the market says")}
            onCommit={async (text) => {
              if (rates !== null && text.trim() === (rates.taxLabel ?? "")) return true;
              return save("the tax name", async () => put("rates", await files.setRates({ taxLabel: text })));
            }}
          />
        </Row>
        <Row label="Tax, %" title="Charged on the sum after any discount. A quote may still switch it off — a private customer is invoiced without it.">
          <Field value={numberText(rates?.taxRate)} placeholder={t("none")} inputMode="decimal" onCommit={rateField("taxRate", "the tax rate")} />
        </Row>
        <Row label="Card fee, %" title="What the card costs you, charged on the sum with the tax on it. Off unless a quote asks for it.">
          <Field value={numberText(rates?.cardFeeRate)} inputMode="decimal" onCommit={rateField("cardFeeRate", "the card fee")} />
        </Row>
      </div>
      <p className="settings__note">
        {t("Film is counted by each part's own width times its height — the trade's own rule. The film inside a cutout leaves the roll stuck to the part, so it is charged for.")}
      </p>
      <p className="settings__note">{t("On a quote the discount comes off first, the tax is charged on what is left, and the card fee on the sum with the tax on it.")}</p>
      <p className="settings__note" data-note="markup">
        {markup !== null
          ? t(
              "Material markup ×{n} — every quote line that carries no multiplier of its own is priced at that, and its margin follows: {pct} of the price. A line with its own multiplier, or a typed price, still wins.",
              { n: numberText(markup), pct: marginText(markup) },
            )
          : t("No material markup is set, so a line with a film and no hours is sold at what the film cost you and shows no margin.")}
      </p>
    </Card>
  );

  // ---- difficulty levels ----
  const levelsCard = (
    <Card title="How hard the work is">
      {levels !== null && levels.length > 0 && (
        <table className="settings__table">
          <thead>
            <tr>
              <th>{t("Level")}</th>
              <th>{t("Name")}</th>
              <th>{t("Multiplier")}</th>
            </tr>
          </thead>
          <tbody>
            {levels.map((level) => (
              <tr key={level.level} data-level={level.level}>
                <td className="settings__num">{level.level}</td>
                <td>
                  <Field
                    value={level.name}
                    aria-label={t("Name")}
                    onCommit={async (text) => {
                      const name = text.trim();
                      if (name === "" || name === level.name) return true;
                      return save("the level name", async () => put("levels", await files.setDifficulty(level.level, { name })));
                    }}
                  />
                </td>
                <td>
                  <Field
                    value={numberText(level.multiplier)}
                    aria-label={t("Multiplier")}
                    inputMode="decimal"
                    onCommit={async (text) => {
                      const multiplier = typedNumber(text);
                      if (multiplier === null || multiplier <= 0 || multiplier === level.multiplier) return true;
                      return save("the multiplier", async () => put("levels", await files.setDifficulty(level.level, { multiplier })));
                    }}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p className="settings__note">{t("A level multiplies the work — the hours — and never the film.")}</p>
    </Card>
  );

  // ---- masters ----
  const newAmount = typedNumber(newMaster.amount);
  const canAddMaster = newMaster.name.trim() !== "" && newAmount !== null && newAmount >= 0;
  const addMaster = () => {
    if (!canAddMaster) return;
    const input = {
      name: newMaster.name.trim(),
      normHourRate: typedNumber(newMaster.hour),
      payKind: newMaster.kind,
      ...(newMaster.kind === "percent" ? { payPercent: newAmount } : { payHourly: newAmount }),
    };
    void save("adding a master", async () => {
      await files.addWorker(input);
      setNewMaster({ name: "", hour: "", kind: newMaster.kind, amount: "" });
      put("masters", await files.listWorkers());
    });
  };
  const payText = (m: ShopWorker) =>
    m.pay_kind === "hourly" ? t("{sum} {currency} an hour", { sum: numberText(m.pay_hourly) || "—", currency }) : t("{n}% of the work", { n: numberText(m.pay_percent) || "—" });

  const mastersCard = (
    <Card title="Who does the work">
      {masters !== null && masters.length === 0 && (
        <p className="settings__note">
          {t(
            "Nobody named yet — every job is priced and costed at the shop’s own two figures above, which is exactly how it works today. Name a master only where their hour is worth something different.",
          )}
        </p>
      )}
      {masters !== null && masters.length > 0 && (
        <table className="settings__table">
          <thead>
            <tr>
              <th>{t("Master")}</th>
              <th>{t("Charged an hour")}</th>
              <th>{t("pay")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {masters.map((m) => (
              <tr key={m.id} data-master={m.id}>
                <td className="settings__name">{m.name}</td>
                <td>
                  <Field
                    value={numberText(m.norm_hour_rate)}
                    aria-label={t("Charged an hour")}
                    placeholder={rates?.labourRate !== null && rates?.labourRate !== undefined ? numberText(rates.labourRate) : t("shop's")}
                    inputMode="decimal"
                    onCommit={async (text) => {
                      const rate = typedNumber(text);
                      if (rate === m.norm_hour_rate) return true;
                      return save("the master's rate", async () => {
                        await files.updateWorker(m.id, { normHourRate: rate });
                        put("masters", await files.listWorkers());
                      });
                    }}
                  />
                </td>
                <td className="settings__pay">{payText(m)}</td>
                <td>
                  <button
                    type="button"
                    className="btn btn--small"
                    title={t("Takes them off the list. Past quotes keep the figures they were costed at.")}
                    onClick={() =>
                      void save("removing the master", async () => {
                        await files.updateWorker(m.id, { isActive: false });
                        put("masters", await files.listWorkers());
                      })
                    }
                  >
                    {t("Remove")}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="settings__add">
        <input className="fields__in" type="text" placeholder={t("master's name")} aria-label={t("master's name")} value={newMaster.name} onChange={(e) => setNewMaster({ ...newMaster, name: e.target.value })} />
        <input
          className="fields__in"
          type="text"
          inputMode="decimal"
          placeholder={t("their hour")}
          aria-label={t("their hour")}
          title={t("What the customer is charged for this master's hour. Leave empty to use the shop's own.")}
          value={newMaster.hour}
          onChange={(e) => setNewMaster({ ...newMaster, hour: e.target.value })}
        />
        <select className="fields__in" aria-label={t("How they are paid")} value={newMaster.kind} onChange={(e) => setNewMaster({ ...newMaster, kind: e.target.value === "hourly" ? "hourly" : "percent" })}>
          <option value="percent">{t("paid a share of the work")}</option>
          <option value="hourly">{t("paid by the hour")}</option>
        </select>
        <input
          className="fields__in"
          type="text"
          inputMode="decimal"
          placeholder={newMaster.kind === "percent" ? "%" : currency}
          aria-label={t("How much")}
          value={newMaster.amount}
          onChange={(e) => setNewMaster({ ...newMaster, amount: e.target.value })}
        />
        <button type="button" className="btn btn--small" disabled={!canAddMaster} onClick={addMaster}>
          {t("Add")}
        </button>
      </div>
    </Card>
  );

  // ---- films ----
  const newCost = typedNumber(newFilm.cost);
  const canAddFilm = newFilm.name.trim() !== "" && newCost !== null && newCost >= 0;
  const addFilm = () => {
    if (!canAddFilm) return;
    const input = { name: newFilm.name.trim(), costPerSqft: perSqftOf(newCost, units), currency };
    void save("adding a film", async () => {
      await files.addMaterial(input);
      setNewFilm({ name: "", cost: "" });
      put("films", await files.listMaterials());
    });
  };

  const filmsCard = (
    <Card title="Film on the shelf">
      {films !== null && films.length > 0 && (
        <table className="settings__table">
          <thead>
            <tr>
              <th>{t("film")}</th>
              <th>{t("Cost per {unit}", { unit: areaUnit })}</th>
              <th>{t("currency")}</th>
            </tr>
          </thead>
          <tbody>
            {films.map((film) => (
              <tr key={film.id} data-film={film.id}>
                <td className="settings__name">{film.name}</td>
                <td>
                  <Field
                    value={perAreaText(film.cost_per_sqft, units)}
                    aria-label={t("Cost per {unit}", { unit: areaUnit })}
                    inputMode="decimal"
                    onCommit={async (text) => {
                      const typed = typedNumber(text);
                      if (typed === null) return true;
                      const perSqft = perSqftOf(typed, units);
                      if (perAreaText(perSqft, units) === perAreaText(film.cost_per_sqft, units)) return true;
                      return save("the film price", async () => {
                        await files.updateMaterial(film.id, { costPerSqft: perSqft });
                        put("films", await files.listMaterials());
                      });
                    }}
                  />
                </td>
                <td>{film.currency ?? "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="settings__add">
        <input className="fields__in" type="text" placeholder={t("film name")} aria-label={t("film name")} value={newFilm.name} onChange={(e) => setNewFilm({ ...newFilm, name: e.target.value })} />
        <input
          className="fields__in"
          type="text"
          inputMode="decimal"
          placeholder={t("{currency} per {unit}", { currency, unit: areaUnit })}
          aria-label={t("Cost per {unit}", { unit: areaUnit })}
          value={newFilm.cost}
          onChange={(e) => setNewFilm({ ...newFilm, cost: e.target.value })}
        />
        <button type="button" className="btn btn--small" disabled={!canAddFilm} onClick={addFilm}>
          {t("Add")}
        </button>
      </div>
      <p className="settings__note">
        {t("What you pay for it, not what you sell it for — the markup is per part on the quote. Typed by hand because this program assumes you work with film ZEFT does not sell.")}
      </p>
    </Card>
  );

  // ---- letterhead ----
  const legalForm = letterhead?.legalForm === "company" ? "company" : "sole";
  const letterField = (key: "legalName" | "taxNumber" | "quoteTerms", action: string) => async (text: string) => {
    const value = text.trim() === "" ? null : text.trim();
    if (letterhead !== null && value === letterhead[key]) return true;
    return save(action, async () => put("letterhead", await files.setLetterhead({ [key]: value })));
  };
  const uploadLogo = async (file: File) => {
    try {
      put("letterhead", await files.uploadLogo({ bytes: file, contentType: file.type }));
      showLogo(await files.logo());
      notify("Logo saved.");
    } catch (failure) {
      reportFailure(failure, "Saving the logo");
    }
  };

  const letterheadCard = (
    <Card title="The company on your proposals">
      <div className="settings__grid">
        <Row label="Trading as">
          <select
            className="fields__in"
            value={legalForm}
            onChange={(e) => {
              const form = e.target.value;
              void save("the letterhead", async () => put("letterhead", await files.setLetterhead({ legalForm: form })));
            }}
          >
            <option value="sole">{t("A person or sole operator")}</option>
            <option value="company">{t("A company")}</option>
          </select>
        </Row>
        {legalForm === "company" && (
          <>
            <Row label="Legal name">
              <Field value={letterhead?.legalName ?? ""} onCommit={letterField("legalName", "the legal name")} />
            </Row>
            <Row label="Tax number">
              <Field value={letterhead?.taxNumber ?? ""} onCommit={letterField("taxNumber", "the tax number")} />
            </Row>
          </>
        )}
        <Row label="Under the prices">
          <Field multiline value={letterhead?.quoteTerms ?? ""} placeholder={t("your own words — warranty, deposit, anything")} onCommit={letterField("quoteTerms", "the terms")} />
        </Row>
        <Row label="Offer stands">
          <Field
            value={numberText(letterhead?.quoteValidDays)}
            placeholder={t("days")}
            inputMode="numeric"
            onCommit={async (text) => {
              const days = typedNumber(text);
              if (letterhead !== null && days === letterhead.quoteValidDays) return true;
              return save("how long an offer stands", async () => put("letterhead", await files.setLetterhead({ quoteValidDays: days })));
            }}
          />
        </Row>
      </div>
      <div className="settings__logo">
        {logoUrl !== null && <img className="settings__logo-img" src={logoUrl} alt={t("Logo")} />}
        <button type="button" className="btn btn--small" onClick={() => logoInput.current?.click()}>
          {t(letterhead?.logoPath ? "Replace the logo" : "Add a logo")}
        </button>
        <input
          ref={logoInput}
          type="file"
          accept={logoTypes}
          hidden
          data-testid="logo-file"
          onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = "";
            if (file) void uploadLogo(file);
          }}
        />
      </div>
      <p className="settings__note">
        {t(
          "A sole operator is not asked for a tax number at all — an empty “Tax ID:” line on your paper makes you look unfinished rather than independent. Your proposals are printed in your shop’s own language, not in the language of this screen.",
        )}
      </p>
    </Card>
  );

  return (
    <div className="settings">
      {failures.length > 0 && (
        <p className="settings__failed" role="alert">
          {failures.join(" · ")}
        </p>
      )}
      {ratesCard}
      {levelsCard}
      {mastersCard}
      {filmsCard}
      {letterheadCard}
    </div>
  );
}
