// The Home tab: the plotter note, the face buttons and the face shown. The
// editor shell mounts it and hands in what only the shell can do.
import { useState, type ReactNode } from "react";
import { useLanguage } from "../../foundation/useLanguage";
import { docTabsStore } from "../../service/documents/docTabs";
import { FriendsPage } from "../library/FriendsPage";
import { PatternLibrary } from "../library/PatternLibrary";
import { ShopSettingsPage } from "../settings/ShopSettingsPage";
import { CutRecordCard } from "./cards";
import { homeText, openPatternFromHome } from "./dashboard";
import { JobsPage } from "../jobs/JobsPage";
import { HomeFace, useDashboardData } from "./HomeFace";
import { PlotterNudge } from "./PlotterNudge";
import { StatisticsPage } from "./StatisticsPage";

const t = homeText;

export type HomeFaceId = "account" | "jobs" | "catalog" | "activity" | "friends" | "settings" | "cuts";

export const homeFaces: ReadonlyArray<{ id: Exclude<HomeFaceId, "cuts">; label: string }> = [
  { id: "account", label: "Account" },
  { id: "jobs", label: "Jobs" },
  { id: "catalog", label: "Catalog" },
  { id: "activity", label: "Activity" },
  { id: "friends", label: "Friends" },
  { id: "settings", label: "Settings" },
];

/** The Jobs face, opened on one job when given; the shell or the jobs work supplies it. */
export type JobsFace = (props: { active: boolean; jobId: string | null }) => ReactNode;

export interface HomeTabProps {
  active: boolean;
  /** Opens the Cutting Devices dialog. */
  onSetUpPlotter(): void;
  /** The Jobs face in place of the shop's job list (tests hand in their own). */
  jobsFace?: JobsFace;
  /** The face shown first (Account unless given). */
  initialFace?: HomeFaceId;
}

function CutRecordFace({ active, onBack }: { active: boolean; onBack(): void }) {
  useLanguage();
  const { data, loading } = useDashboardData(active);
  return (
    <div className="home__face" data-testid="cuts-face">
      <header className="home__head">
        <div>
          <button type="button" className="hcard__link" onClick={onBack}>
            {`← ${t("Account")}`}
          </button>
          <div className="home__who">{t("The last {n} cuts and downloads.", { n: data.jobs.length })}</div>
        </div>
      </header>
      <CutRecordCard data={data} loading={loading} all />
    </div>
  );
}

export function HomeTab({ active, onSetUpPlotter, jobsFace, initialFace = "account" }: HomeTabProps) {
  useLanguage();
  const [face, setFace] = useState<HomeFaceId>(initialFace);
  const [jobId, setJobId] = useState<string | null>(null);
  const docs = docTabsStore((s) => s.docs);
  const openIds = docs.flatMap((d) => (d.patternId ? [d.patternId] : []));
  const shown = (id: HomeFaceId) => active && face === id;
  return (
    <div className="home" data-testid="home-tab" data-face={face}>
      <PlotterNudge onSetUp={onSetUpPlotter} />
      <nav className="home__faces" aria-label={t("Home")}>
        {homeFaces.map((f) => (
          <button
            key={f.id}
            type="button"
            className="home__facebtn"
            data-face={f.id}
            aria-pressed={face === f.id || (f.id === "account" && face === "cuts")}
            onClick={() => {
              if (f.id === "jobs") setJobId(null);
              setFace(f.id);
            }}
          >
            {t(f.label)}
          </button>
        ))}
      </nav>
      <div className="home__body">
        {face === "account" && (
          <HomeFace
            active={shown("account")}
            onOpenJob={(id) => {
              setJobId(id);
              setFace("jobs");
            }}
            onSeeAllCuts={() => setFace("cuts")}
          />
        )}
        {face === "cuts" && <CutRecordFace active={shown("cuts")} onBack={() => setFace("account")} />}
        {face === "jobs" &&
          (jobsFace ? (
            jobsFace({ active: shown("jobs"), jobId })
          ) : (
            <JobsPage active={shown("jobs")} openJobId={jobId} onOpenPattern={(id) => void openPatternFromHome(id)} onShowCatalog={() => setFace("catalog")} />
          ))}
        {face === "catalog" && <PatternLibrary openPatternIds={openIds} onOpen={(entry) => void openPatternFromHome(entry.id)} />}
        {face === "activity" && <StatisticsPage active={shown("activity")} />}
        {face === "friends" && <FriendsPage active={shown("friends")} onOpenVehicle={(id) => void openPatternFromHome(id)} />}
        {face === "settings" && <ShopSettingsPage active={shown("settings")} />}
      </div>
    </div>
  );
}
