// One priced line of the Quote dialog: its picture, name and size, then the
// film, the hours, the level, the master, the line's multiplier and a fixed
// price, and what that comes to. Every change goes straight to the engine.
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import type { CostingKey } from "../../editor/quote/jobRecord";
import type { QuoteLine } from "../../editor/quote/partRecords";
import { translate } from "../../foundation/translate";
import { formatArea, formatLength, formatSize } from "../../foundation/units";
import type { DifficultyLevel, ShopMaterial, ShopWorker } from "../../service/shopProfile";
import { LeaveField } from "./fields";
import { formatMoney } from "./money";
import { marginFromMarkup, sqInPerSqft, type QuoteMode } from "./pricing";
import { pictureViewBox } from "./QuoteSheetView";
import { hourChoices, hoursOf, percentText, splitHours, typedAmount, type PricedLine } from "./quoteModel";

const t = translate;

/** The picture's side at scale ×1, in CSS pixels. */
export const pictureSide = 44;

const pieceIdOf = (line: QuoteLine) => line.id.slice("piece:".length);

/** Sets one costing field of a line: on every member part, or on the piece. */
export function setLineCosting(engine: EditorEngine, line: QuoteLine, key: CostingKey, value: unknown): void {
  if (line.kind === "piece") engine.setPieceCosting(pieceIdOf(line), key, value);
  else engine.setPartCosting(line.memberIds, key, value);
}

/** Sets or clears the fixed price of a line. */
export function setLinePrice(engine: EditorEngine, line: QuoteLine, price: number | null): void {
  if (line.kind === "piece") engine.setPieceCosting(pieceIdOf(line), "price", price);
  else engine.setPartPrice(line.id, price);
}

/** Renames a line: the piece, or the part (empty clears the part's own name). */
export function renameLine(engine: EditorEngine, line: QuoteLine, name: string): void {
  if (line.kind === "piece") engine.renamePiece(pieceIdOf(line), name);
  else engine.setPartName(line.id, name);
}

/** "a {pct} margin on the film" for a multiplier, or null without one. */
export function marginNote(markup: number | null): string | null {
  const margin = marginFromMarkup(markup);
  return margin === null ? null : t("a {pct} margin on the film", { pct: percentText(margin) });
}

export interface QuoteLineCardProps {
  engine: EditorEngine;
  priced: PricedLine;
  films: readonly ShopMaterial[];
  workers: readonly ShopWorker[];
  levels: readonly DifficultyLevel[];
  mode: QuoteMode;
  /** The shop's multiplier. */
  shopMarkup: number | null;
  currency: string;
  thumb: number;
  /** Called after every change made to the engine. */
  changed(): void;
}

export function QuoteLineCard({ engine, priced, films, workers, levels, mode, shopMarkup, currency, thumb, changed }: QuoteLineCardProps) {
  const { line, price } = priced;
  const upi = engine.unitsPerInch > 0 ? engine.unitsPerInch : 96;
  const set = (key: CostingKey, value: unknown) => {
    setLineCosting(engine, line, key, value);
    changed();
  };
  const viewBox = pictureViewBox(line.box);
  const side = pictureSide * thumb;
  const wIn = line.box.w / upi;
  const hIn = line.box.h / upi;
  const filmArea = formatArea(price.filmSqft * sqInPerSqft, "large");
  const { hours, minutes } = splitHours(line.hours);
  const choices = hourChoices(line.hours);
  const levelChoices = levels.some((l) => l.level === (line.level ?? 1)) || line.level === null ? levels : [...levels, { shop_id: "", level: line.level, name: String(line.level), multiplier: 1 }];
  const workerNames = workers.map((w) => w.name);
  if (line.worker !== null && !workerNames.includes(line.worker)) workerNames.push(line.worker);
  const filmKnown = line.material === null || films.some((f) => f.id === line.material || f.name === line.material);
  const filmValue = films.find((f) => f.id === line.material)?.id ?? films.find((f) => f.name === line.material)?.id ?? line.material ?? "";
  const markupTip = marginNote(line.markup ?? shopMarkup);

  return (
    <li className="qd__line" data-line-id={line.id}>
      <button
        type="button"
        className="qd__pic"
        style={{ width: side, height: side }}
        title={t("Select it on the drawing")}
        aria-label={t("Select it on the drawing")}
        onClick={() => {
          engine.selectParts(line.memberIds);
          changed();
        }}
      >
        <svg viewBox={viewBox ?? undefined} width={side} height={side} preserveAspectRatio="xMidYMid meet" aria-hidden="true">
          {line.paths.map((d, i) => (
            <path key={i} d={d} fill="none" stroke="currentColor" strokeWidth={1} vectorEffect="non-scaling-stroke" />
          ))}
        </svg>
        {line.count > 1 && <span className="qd__count">{line.count}</span>}
      </button>

      <div className="qd__lineMain">
        <div className="qd__lineHead">
          <LeaveField
            className="qd__name"
            label={t("Name")}
            value={line.customName ?? ""}
            placeholder={line.name}
            onLeave={(text) => {
              renameLine(engine, line, text);
              changed();
            }}
          />
          <span
            className="qd__size"
            title={t("Spans {w} × {h} — covers {a} once its cutouts are taken off, and is charged {f} of film.", {
              w: formatLength(wIn, "coarse"),
              h: formatLength(hIn, "coarse"),
              a: formatArea(line.areaSqIn, "large"),
              f: filmArea,
            })}
          >
            {`${formatSize(wIn, hIn)} · ${filmArea}`}
          </span>
          {line.kind === "piece" && (
            <button
              type="button"
              className="btn btn--small"
              onClick={() => {
                engine.unmakePiece(pieceIdOf(line));
                changed();
              }}
            >
              {t("Split")}
            </button>
          )}
        </div>

        <div className="qd__fields">
          <label className="qd__field">
            <span>{t("Film")}</span>
            <select className="fields__in" value={filmValue} onChange={(e) => set("material", e.target.value === "" ? null : e.target.value)}>
              <option value="">{t("none")}</option>
              {films.map((f) => (
                <option key={f.id} value={f.id}>
                  {f.name}
                </option>
              ))}
              {!filmKnown && <option value={line.material ?? ""}>{line.material}</option>}
            </select>
          </label>

          {mode === "labour" && (
            <span className="qd__field">
              <span>{t("Hours")}</span>
              <span className="qd__hours">
                <select
                  className="fields__in"
                  aria-label={t("Hours")}
                  value={hours}
                  onChange={(e) => set("hours", hoursOf(Number(e.target.value), minutes))}
                >
                  {choices.hours.map((h) => (
                    <option key={h} value={h}>
                      {t("{n} h", { n: h })}
                    </option>
                  ))}
                </select>
                <select
                  className="fields__in"
                  aria-label={t("Minutes")}
                  value={minutes}
                  onChange={(e) => set("hours", hoursOf(hours, Number(e.target.value)))}
                >
                  {choices.minutes.map((m) => (
                    <option key={m} value={m}>
                      {t("{n} min", { n: m })}
                    </option>
                  ))}
                </select>
              </span>
            </span>
          )}

          <label
            className="qd__field"
            title={
              price.levelIdle
                ? t("This level does nothing here — there are no hours for it to multiply.")
                : t("Multiplies the work by ×{n}, and never the film.", { n: price.levelMultiplier })
            }
          >
            <span>{t("Level")}</span>
            <select className="fields__in" value={line.level ?? 1} onChange={(e) => set("level", Number(e.target.value))}>
              {levelChoices.length === 0 && <option value={1}>1</option>}
              {levelChoices.map((l) => (
                <option key={l.level} value={l.level}>
                  {`${l.name} ×${l.multiplier}`}
                </option>
              ))}
            </select>
            {price.levelIdle && <span className="qd__idle">{t("no hours")}</span>}
          </label>

          {mode === "labour" && (
            <label className="qd__field">
              <span>{t("Master")}</span>
              <select className="fields__in" value={line.worker ?? ""} onChange={(e) => set("worker", e.target.value === "" ? null : e.target.value)}>
                <option value="">{t("shop’s own")}</option>
                {workerNames.map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </select>
            </label>
          )}

          <label className="qd__field" title={markupTip ?? undefined}>
            <span>×</span>
            <LeaveField
              className="qd__num"
              label={t("Multiplier")}
              inputMode="decimal"
              value={line.markup === null ? "" : String(line.markup)}
              placeholder={shopMarkup === null ? "" : String(shopMarkup)}
              onLeave={(text) => set("markup", typedAmount(text))}
            />
          </label>

          <label className="qd__field" title={t("A price you decide for this part. It wins over the film, the hours and the multiplier. Clear it to go back to the worked-out figure.")}>
            <span>{t("Fixed price")}</span>
            <LeaveField
              className="qd__num qd__num--wide"
              label={t("Fixed price")}
              inputMode="decimal"
              value={line.price === null ? "" : String(line.price)}
              placeholder={t("worked out")}
              onLeave={(text) => {
                setLinePrice(engine, line, typedAmount(text));
                changed();
              }}
            />
          </label>
        </div>
      </div>

      <dl className="qd__money">
        <div>
          <dt>{t("Cost")}</dt>
          <dd data-value="cost">{formatMoney(price.cost, currency)}</dd>
        </div>
        <div>
          <dt>{t("Price")}</dt>
          <dd data-value="price">{price.missing === "film" ? t("no film") : formatMoney(price.price, currency)}</dd>
        </div>
        <div>
          <dt>{t("Margin")}</dt>
          <dd data-value="margin">{percentText(price.margin)}</dd>
        </div>
      </dl>
    </li>
  );
}
