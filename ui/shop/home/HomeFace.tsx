// The Account face of the Home tab: the head, the application cards while the
// account has no shop, else the summary, the Continue chips and the cards.
import { useCallback, useEffect, useRef, useState } from "react";
import { notify } from "../../foundation/notices";
import { translate, translateIn } from "../../foundation/translate";
import { formatRollLength } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { readRecentFiles } from "../../editor/canvas/recentFiles";
import {
  ApplicationApprovedCard,
  ApplicationPendingCard,
  ApplicationRejectedCard,
  JoinShopCard,
  ShopApplicationForm,
  ShopSetupCard,
  loadOwnApplication,
  loadPendingInvite,
  type ApplicationRecord,
} from "../../service/apply";
import { serviceClient } from "../../service/client";
import { patternCatalogue } from "../../service/documents/catalogue";
import { docTabsStore, homeTabId } from "../../service/documents/docTabs";
import { patternWarmth } from "../../service/documents/warmth";
import { sessionStore } from "../../service/session";
import { FilmStore } from "../store/FilmStore";
import { CutRecordCard, JobNotesCard, ProjectsCard, RollsCard } from "./cards";
import { continueRecent, emptyDashboard, homeFaceOf, homeText, loadDashboardData, lowStockRolls, openPatternFromHome, rollsOnHandYd, type DashboardData, type HomeFaceKind } from "./dashboard";

const t = homeText;

/** The dashboard's figures, read again each time the face becomes active or the account changes. */
export function useDashboardData(active: boolean): { data: DashboardData; loading: boolean } {
  const user = sessionStore((s) => s.user);
  const signedIn = user !== null;
  const hasShop = !!user?.shopId;
  const [state, setState] = useState(() => ({ data: emptyDashboard({ configured: serviceClient() !== null, signedIn, hasShop }), loading: false }));
  useEffect(() => {
    if (!active) return;
    let live = true;
    setState((s) => ({ ...s, loading: true }));
    void loadDashboardData({ signedIn, hasShop }).then((data) => {
      if (live) setState({ data, loading: false });
    });
    return () => {
      live = false;
    };
  }, [active, signedIn, hasShop, user?.id]);
  return state;
}

/** Open tabs other than Home, then the first 6 recent patterns. */
function ContinueChips() {
  useLanguage();
  const docs = docTabsStore((s) => s.docs);
  const warmth = patternWarmth((s) => s.state);
  const open = docs.filter((d) => d.id !== homeTabId);
  const recent = continueRecent(open, readRecentFiles());
  const recentIds = recent.map((r) => r.patternId).join("\n");
  useEffect(() => {
    if (recentIds !== "") void patternWarmth.getState().warm(recentIds.split("\n"));
  }, [recentIds]);
  const openRecent = (patternId: string, title: string) => {
    if (patternCatalogue.has(patternId)) {
      void openPatternFromHome(patternId);
      return;
    }
    docTabsStore.getState().openPicker();
    notify(t("{title} is not in the loaded library list yet — choose it here.", { title }), "info");
  };
  return (
    <section className="home__continue" data-testid="continue">
      <h3 className="home__label">{t("Continue")}</h3>
      {open.length === 0 && recent.length === 0 ? (
        <p className="hcard__empty">{t("Nothing opened on this machine yet — open a tab and pick a vehicle.")}</p>
      ) : (
        <div className="home__chips">
          {open.map((d) => (
            <button key={d.id} type="button" className="home__chip" data-tab={d.id} onClick={() => docTabsStore.getState().focus(d.id)}>
              {d.kind === "picker" ? t("An empty tab waiting on a vehicle") : translate(d.title)}
              {d.dirty && <span className="home__dot" aria-label={t("unsaved changes")} />}
            </button>
          ))}
          {recent.map((r) => {
            const state = warmth[r.patternId] ?? "loading";
            const title = `${r.title} — ${r.library} · ${r.remote ? t("server") : t("bundled")} · ${new Date(r.openedAt).toLocaleString()}`;
            return (
              <button
                key={r.patternId}
                type="button"
                className="home__chip home__chip--recent"
                data-recent={r.patternId}
                data-warmth={state}
                disabled={state !== "ready"}
                title={title}
                onClick={() => openRecent(r.patternId, r.title)}
              >
                {r.title}
              </button>
            );
          })}
        </div>
      )}
    </section>
  );
}

function Summary({ data, showBuy, onBuy }: { data: DashboardData; showBuy: boolean; onBuy: () => void }) {
  useLanguage();
  const low = lowStockRolls(data.rolls);
  const active = data.rolls.filter((r) => r.is_active).length;
  const note = data.rollsError ?? (low.length > 0 ? t("{n} roll(s) running low", { n: low.length }) : active > 0 ? t("{n} active roll(s)", { n: active }) : t("No rolls recorded"));
  return (
    <div className="home__summary">
      <div className="home__figure" data-tone={low.length > 0 ? "warn" : undefined} data-testid="on-hand">
        <span className="home__figure-label">{t("Material on hand")}</span>
        <span className="home__figure-value">{formatRollLength(rollsOnHandYd(data.rolls))}</span>
        <span className="home__figure-note">{note}</span>
      </div>
      {showBuy && (
        <button type="button" className="btn btn--primary" onClick={onBuy}>
          {t("Shop — buy film")}
        </button>
      )}
    </div>
  );
}

export interface HomeFaceProps {
  active: boolean;
  onOpenJob(projectId: string): void;
  onSeeAllCuts(): void;
  onOpenVehicle?(): void;
  /** Told the face whenever it changes (the page's state). */
  onFace?(face: HomeFaceKind): void;
}

export function HomeFace({ active, onOpenJob, onSeeAllCuts, onOpenVehicle, onFace }: HomeFaceProps) {
  useLanguage();
  const user = sessionStore((s) => s.user);
  const configured = serviceClient() !== null;
  const { data, loading } = useDashboardData(active);
  const [applying, setApplying] = useState(false);
  const [own, setOwn] = useState<{ supported: boolean; application: ApplicationRecord | null; error: string | null }>({ supported: false, application: null, error: null });
  const [invite, setInvite] = useState<Record<string, unknown> | null>(null);
  const [rechecking, setRechecking] = useState(false);
  const [sellable, setSellable] = useState(0);
  const [storeOpen, setStoreOpen] = useState<boolean | undefined>(undefined);
  const storeRef = useRef<HTMLDivElement>(null);
  const signedIn = user !== null;
  const hasShop = !!user?.shopId;

  const reloadApplication = useCallback(async () => {
    const who = { signedIn, hasShop };
    const [application, pending] = await Promise.all([loadOwnApplication(who), loadPendingInvite(who)]);
    setOwn(application);
    setInvite(pending);
  }, [signedIn, hasShop]);

  useEffect(() => {
    if (!active || !configured || !signedIn || hasShop) return;
    void reloadApplication();
  }, [active, configured, signedIn, hasShop, reloadApplication]);

  const recheck = async () => {
    setRechecking(true);
    try {
      await sessionStore.getState().refreshUser();
      await reloadApplication();
    } finally {
      setRechecking(false);
    }
  };

  const face = homeFaceOf({ configured, user, invite, applying, applicationStatus: own.application?.status ?? null });
  useEffect(() => {
    onFace?.(face);
  }, [face, onFace]);

  const headTitle = (() => {
    if (face === "ready") return user?.shopName ?? "";
    if (face === "shop-pending") return t("Shop application in review");
    if (face === "shop-rejected") return t("Shop application not approved");
    if (face === "shop-approved") return t("Shop application approved");
    if (face === "invited" || face === "applying" || face === "no-shop") return t("No shop on this account yet");
    if (face === "unconfigured") return t("No shop — service not configured");
    return t("No shop on this account");
  })();

  const openVehicle = onOpenVehicle ?? (() => docTabsStore.getState().openPicker());
  const applicationFace = face === "invited" || face === "applying" || face === "shop-pending" || face === "shop-rejected" || face === "shop-approved" || face === "no-shop";

  return (
    <div className="home__face" data-testid="home-face" data-face={face}>
      <header className="home__head">
        <div>
          <h2 className="home__title">{t("Account")}</h2>
          <div className="home__shop">{headTitle}</div>
          <div className="home__who">{user ? `${user.email} · ${translateIn("role", user.role)}` : t("Not signed in")}</div>
        </div>
        <button type="button" className="btn" onClick={openVehicle}>
          {t("+ Open a vehicle")}
        </button>
      </header>
      {applicationFace ? (
        <div className="home__apply">
          {own.error && <p className="hcard__error">{own.error}</p>}
          {face === "invited" && invite && <JoinShopCard invite={invite} />}
          {face === "applying" && (
            <ShopApplicationForm
              accountEmail={user?.email ?? null}
              previous={own.application?.status === "rejected" ? own.application : null}
              onCancel={() => setApplying(false)}
              onSubmitted={(application) => {
                setOwn({ ...own, application });
                setApplying(false);
              }}
              onConflict={() => {
                setApplying(false);
                void recheck();
              }}
            />
          )}
          {face === "shop-pending" && own.application && <ApplicationPendingCard application={own.application} onRecheck={() => void recheck()} busy={rechecking} />}
          {face === "shop-rejected" && own.application && <ApplicationRejectedCard application={own.application} onReapply={() => setApplying(true)} />}
          {face === "shop-approved" && <ApplicationApprovedCard onRecheck={() => void recheck()} busy={rechecking} />}
          {face === "no-shop" && <ShopSetupCard email={user?.email ?? null} supported={own.supported} withdrawn={own.application?.status === "withdrawn"} onApply={() => setApplying(true)} />}
          <ContinueChips />
        </div>
      ) : (
        <>
          <Summary
            data={data}
            showBuy={face === "ready" && sellable > 0}
            onBuy={() => {
              setStoreOpen(true);
              setTimeout(() => storeRef.current?.scrollIntoView({ behavior: "smooth", block: "start" }), 0);
            }}
          />
          <ContinueChips />
          <div className="home__cols">
            <div className="home__col">
              <JobNotesCard data={data} active={active} />
              <div ref={storeRef}>
                <FilmStore
                  active={active}
                  configured={configured}
                  signedIn={signedIn}
                  hasShop={hasShop}
                  {...(storeOpen !== undefined ? { open: storeOpen, onToggle: () => setStoreOpen(!storeOpen) } : {})}
                  onStock={(stock) => setSellable(stock.sellable)}
                />
              </div>
              <CutRecordCard data={data} loading={loading} onSeeAll={onSeeAllCuts} />
            </div>
            <div className="home__col">
              <ProjectsCard data={data} onOpenJob={onOpenJob} />
              <RollsCard data={data} />
            </div>
          </div>
        </>
      )}
    </div>
  );
}
