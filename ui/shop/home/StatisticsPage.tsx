// The Activity face: four figures over the last 30 days and the shop's own
// log of recent cuts and downloads.
import type { ReactNode } from "react";
import { formatRollLength, formatSqft } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { sessionStore } from "../../service/session";
import { HomeCard, shortDate } from "./cards";
import { cutActivityStats, homeText, rollsOnHandYd, statsWindowDays, type DashboardData } from "./dashboard";
import { useDashboardData } from "./HomeFace";

const t = homeText;
const dash = "—";

/** Rows of "Recent activity". */
export const activityRows = 25;

function Figure({ label, value, note, testId }: { label: string; value: string; note: string; testId: string }) {
  return (
    <div className="stats__figure" data-testid={testId}>
      <span className="stats__label">{label}</span>
      <span className="stats__value">{value}</span>
      <span className="stats__note">{note}</span>
    </div>
  );
}

const windowLabel = (text: string) => `${t(text)} · ${statsWindowDays} ${t("days")}`;

/** The four figures of the window. */
export function activityFigures(data: DashboardData, now: number = Date.now()): Array<{ key: string; label: string; value: string; note: string }> {
  const stats = cutActivityStats(data.jobs, statsWindowDays, now);
  const usedYd = data.materialUsedYd ?? stats.materialDoneYd;
  const withArea = stats.cuts - stats.cutsWithoutArea;
  const film =
    withArea > 0
      ? formatSqft(stats.materialDoneSqft)
      : data.materialUsedError
        ? dash
        : formatRollLength(usedYd);
  const filmNote =
    data.materialUsedError ??
    (stats.cutsWithoutArea > 0 && withArea > 0
      ? t("{without} of {cuts} cuts predate the area figure and are not in this total — {length} off the roll", {
          without: stats.cutsWithoutArea,
          cuts: stats.cuts,
          length: formatRollLength(usedYd),
        })
      : t("Cuts the server closed as done — {length} off the roll", { length: formatRollLength(usedYd) }));
  const active = data.rolls.filter((r) => r.is_active).length;
  return [
    { key: "film", label: windowLabel("Film used"), value: film, note: filmNote },
    {
      key: "cuts",
      label: windowLabel("Cuts logged"),
      value: data.jobsError ? dash : String(stats.cuts),
      note: data.jobsError ?? (stats.cutsWithoutFigure > 0 ? t("{n} carry no film figure", { n: stats.cutsWithoutFigure }) : t("From the shop's own cut log")),
    },
    {
      key: "files",
      label: windowLabel("Files opened"),
      value: data.jobsError ? dash : String(stats.downloads),
      note: data.jobsError ?? t("Downloads from the pattern server"),
    },
    {
      key: "rolls",
      label: t("Material on hand"),
      value: data.rollsError ? dash : formatRollLength(rollsOnHandYd(data.rolls)),
      note: data.rollsError ?? (active > 0 ? t("{n} active roll(s)", { n: active }) : t("No rolls recorded")),
    },
  ];
}

export function StatisticsPage({ active }: { active: boolean }) {
  useLanguage();
  const user = sessionStore((s) => s.user);
  const { data, loading } = useDashboardData(active);
  let body: ReactNode;
  if (data.configured && !user) body = <p className="hcard__empty">{t("Sign in to see what this shop has done.")}</p>;
  else if (data.configured && !user?.shopId)
    body = <p className="hcard__empty">{t("This account is not in a shop yet, so there is nothing logged against one. The Account face says where that stands.")}</p>;
  else {
    const rows = data.jobs.slice(0, activityRows);
    let log: ReactNode;
    if (!data.configured)
      log = <p className="hcard__empty">{t("Cuts and downloads are logged on the ZEFT service. This build has none configured, so there is nothing to show — not zero activity.")}</p>;
    else if (data.jobsError) log = <p className="hcard__error">{data.jobsError}</p>;
    else if (!loading && rows.length === 0) log = <p className="hcard__empty">{t("No cuts or downloads logged yet.")}</p>;
    else
      log = (
        <table className="hcard__table" data-testid="activity-rows">
          <thead>
            <tr>
              <th>{t("Action")}</th>
              <th>{t("Library")}</th>
              <th>{t("Template")}</th>
              <th>{t("Filename")}</th>
              <th>{t("Material used")}</th>
              <th>{t("Status")}</th>
              <th>{t("When")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.id} data-row={row.id}>
                <td>{row.action === "download" ? t("Download") : t("cut")}</td>
                <td>{row.library_name || dash}</td>
                <td>{row.pattern_name || dash}</td>
                <td>{row.filename || dash}</td>
                <td>{row.material_used_yd === null || row.material_used_yd === undefined ? dash : formatRollLength(Number(row.material_used_yd))}</td>
                <td>{t(row.status)}</td>
                <td>{shortDate(row.started_at)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      );
    body = (
      <>
        {data.configured && (
          <div className="stats__figures">
            {activityFigures(data).map((f) => (
              <Figure key={f.key} testId={`figure-${f.key}`} label={f.label} value={f.value} note={f.note} />
            ))}
          </div>
        )}
        <HomeCard testId="recent-activity" title={t("Recent activity")} aside={loading ? t("loading…") : t("{n} row(s)", { n: rows.length })}>
          {log}
          <p className="hcard__note">
            {t("A job the operator never confirmed closes as done and counts in the film used; a job that failed to send books no film.")}
          </p>
        </HomeCard>
      </>
    );
  }
  return (
    <div className="stats" data-testid="statistics">
      <header className="home__head">
        <div>
          <h2 className="home__title">{t("Activity")}</h2>
          <div className="home__shop">{t("What this shop has done")}</div>
          <div className="home__who">{t("The last {n} days of cutting, and the shop's own log of every cut and every file opened.", { n: statsWindowDays })}</div>
        </div>
      </header>
      {body}
    </div>
  );
}
