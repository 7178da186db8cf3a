// The workspace frame behind both "/home" and "/editor": the title bar, the
// document tabs, the menu bar, the open tool strip, the toolbar and palette,
// the stack of open tabs, the colour strip, the foot bar, and the hosts of the
// workspace's dialogs and hidden file inputs. Other workspace modules fill its
// slots (./slots) and register their commands and dialogs (../features).
import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { ToolStrip } from "../../editor/components/ToolStrip";
import { defaultStats } from "../../editor/engine/types";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { useLanguage } from "../../foundation/useLanguage";
import { findCatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore, homeTabId } from "../../service/documents/docTabs";
import { MenuBar } from "../commands/MenuBar";
import "../features";
import { followAcrossDatum } from "./acrossDatum";
import { followActiveBusy, useActiveBusy } from "./busyLine";
import { DialogHost } from "./dialogs";
import { followEngineSettings } from "./engineSettings";
import { useMenuChecks } from "./menuChecks";
import { runCommand } from "./runCommand";
import { installShellKeys } from "./shellKeys";
import { ShellSlotView } from "./slots";
import { followActiveStatus } from "./statusLine";
import { changeStripValue, applyOpenStrip, closeToolStrip, runStripExtra } from "./strips";
import { TabStack } from "./TabStack";
import { TabStrip } from "./TabStrip";
import { PaletteBar, ToolbarRow, type PressButton } from "./Toolbars";
import { runToolButton } from "./toolButtons";
import { WorkspaceContextMenu } from "./contextMenu";
import { productName } from "../../foundation/product";
import { windowTitle } from "./windowTitle";
import { workspaceStore } from "./workspaceStore";

function useWindowTitle(): string {
  const tab = docTabsStore((s) => s.docs.find((t) => t.id === s.activeId) ?? null);
  const strip = workspaceStore((s) => s.strip);
  const values = workspaceStore((s) => s.stripValues);
  const title = windowTitle(tab, strip === null ? null : { id: strip, values });
  useEffect(() => {
    document.title = title;
  }, [title]);
  // Leaving the workspace (signing out) leaves no document's name in the window's title.
  useEffect(
    () => () => {
      document.title = productName;
    },
    [],
  );
  return title;
}

/** The route for the active tab: "/home" for Home, "/editor" for anything else. */
export function routeForTab(activeId: string | null): "/home" | "/editor" {
  return activeId === homeTabId ? "/home" : "/editor";
}

/**
 * Keeps the address and the tabs in step: a new `pattern` parameter is taken
 * off the address and opened; arriving at "/home" activates Home; otherwise
 * the route follows the active tab, replacing the history entry.
 */
function useRouteSync(): void {
  const location = useLocation();
  const navigate = useNavigate();
  const activeId = docTabsStore((s) => s.activeId);
  const lastPattern = useRef<string | null>(null);
  const lastPath = useRef<string | null>(null);

  useEffect(() => {
    const params = new URLSearchParams(location.search);
    const pattern = params.get("pattern");
    const arrived = location.pathname !== lastPath.current;
    lastPath.current = location.pathname;
    if (pattern !== null) {
      params.delete("pattern");
      const rest = params.toString();
      navigate({ pathname: location.pathname, search: rest === "" ? "" : `?${rest}` }, { replace: true });
      if (pattern !== lastPattern.current) {
        lastPattern.current = pattern;
        void findCatalogueEntry(pattern).then(
          (entry) => {
            if (entry) docTabsStore.getState().open(entry.id);
          },
          () => {},
        );
      }
      return;
    }
    if (arrived && location.pathname === "/home") docTabsStore.getState().goHome();
    const wanted = routeForTab(docTabsStore.getState().activeId);
    if (location.pathname !== wanted) navigate({ pathname: wanted, search: location.search }, { replace: true });
  }, [location.pathname, location.search, activeId, navigate]);
}

/** Every engine hears whether it is the active one (the canvases do that); the stats follow the active engine. */
function useActiveStats(): void {
  const activeId = docTabsStore((s) => s.activeId);
  const engine = workspaceStore((s) => (activeId === null ? null : (s.engines[activeId] ?? null)));
  const count = docTabsStore((s) => s.docs.length);
  useEffect(() => {
    workspaceStore.getState().setStats(engine ? engine.stats() : defaultStats());
  }, [engine, activeId, count]);
}

function OpenStrip() {
  const id = workspaceStore((s) => s.strip);
  const values = workspaceStore((s) => s.stripValues);
  const stats = workspaceStore((s) => s.stats);
  const busy = useActiveBusy();
  if (id === null) return null;
  return (
    <ToolStrip
      id={id}
      values={values}
      selected={stats.selected}
      busy={busy}
      nodePicks={stats.nodeSel?.selected ?? 0}
      onChange={(key, value) => void changeStripValue(key, value)}
      onApply={() => void applyOpenStrip()}
      onExtra={(key) => void runStripExtra(key)}
      onClose={closeToolStrip}
    />
  );
}

export function EditorShell() {
  useLanguage();
  const scale = uiSizeStore((s) => s.scale);
  const view = docTabsStore((s) => s.docs.find((t) => t.id === s.activeId)?.kind ?? "none");
  const stripOpen = workspaceStore((s) => s.strip !== null);
  const hasSelection = workspaceStore((s) => s.stats.selected > 0);
  const title = useWindowTitle();
  const isChecked = useMenuChecks();
  const navigate = useNavigate();
  useRouteSync();
  useActiveStats();

  useEffect(() => followEngineSettings(), []);
  useEffect(() => followAcrossDatum(), []);
  useEffect(() => followActiveBusy(), []);
  useEffect(() => followActiveStatus(), []);
  useEffect(() => installShellKeys(), []);

  const press: PressButton = (id, bar) => void runToolButton(id, bar);
  const onDocument = view === "document";

  return (
    <div className="ed" data-view={view} data-strip={onDocument && stripOpen ? "on" : "off"} style={uiScaleStyle(scale)}>
      <header className="ed__title">
        <span className="ed__wintitle" data-testid="window-title">
          {title}
        </span>
        <ShellSlotView slot="titleBar" />
      </header>
      <TabStrip />
      <MenuBar
        onCommand={(id) => void runCommand(id)}
        hasSelection={hasSelection}
        isChecked={isChecked}
        onScreen={onDocument}
        onNavigate={(route) => {
          navigate(route);
        }}
      />
      {onDocument && stripOpen && <OpenStrip />}
      <ToolbarRow hasSelection={hasSelection} onPress={press} onPlot={() => void runCommand("cut.plot")} />
      <div className="ed__work">
        {onDocument && <PaletteBar hasSelection={hasSelection} onPress={press} />}
        <TabStack />
      </div>
      {onDocument && <ShellSlotView slot="colourStrip" />}
      <footer className="ed__foot">
        <ShellSlotView slot="footBar" />
      </footer>
      <div className="ed__hidden" hidden>
        <ShellSlotView slot="hiddenInputs" />
      </div>
      <DialogHost />
      <WorkspaceContextMenu />
      <ShellSlotView slot="dialogs" />
    </div>
  );
}
