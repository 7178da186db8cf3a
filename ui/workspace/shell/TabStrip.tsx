// The document tabs: Home first, then pickers and documents in the order the
// user keeps; a press focuses a tab, a drag of 3 px or more moves it, "×"
// closes it through the close guard and "+" opens a picker.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { docTabsStore, homeTabId, type DocTab } from "../../service/documents/docTabs";
import { closeTab } from "./closeTab";

/** A press must travel this far sideways before the tab moves. */
export const tabDragThreshold = 3;

/** Where a dragged tab goes: the number of other tabs whose middle lies left of the pointer. */
export function tabDropIndex(pointerX: number, otherMiddles: readonly number[]): number {
  return otherMiddles.filter((middle) => middle < pointerX).length;
}

/** The name a tab shows. */
export function tabLabel(tab: DocTab): string {
  switch (tab.kind) {
    case "home":
      return `⌂ ${translate("Home")}`;
    case "picker":
      return translate("New tab");
    case "document":
      return tab.title;
  }
}

function tabTooltip(tab: DocTab): string {
  if (tab.kind === "home") return translate("The account dashboard");
  if (tab.dirty) return translate("{title} — unsaved changes", { title: tabLabel(tab) });
  return tabLabel(tab);
}

interface Watch {
  id: string;
  pointerId: number;
  startX: number;
  dragging: boolean;
}

export function TabStrip() {
  useLanguage();
  const docs = docTabsStore((s) => s.docs);
  const activeId = docTabsStore((s) => s.activeId);
  const stripRef = useRef<HTMLDivElement>(null);
  const watchRef = useRef<Watch | null>(null);
  const [dragId, setDragId] = useState<string | null>(null);

  useEffect(() => {
    const move = (e: PointerEvent) => {
      const watch = watchRef.current;
      if (!watch || e.pointerId !== watch.pointerId) return;
      if (!watch.dragging) {
        if (Math.abs(e.clientX - watch.startX) < tabDragThreshold) return;
        watch.dragging = true;
        setDragId(watch.id);
      }
      const strip = stripRef.current;
      if (!strip) return;
      const middles: number[] = [];
      for (const el of strip.querySelectorAll<HTMLElement>("[data-tab-id]")) {
        if (el.dataset.tabId === watch.id) continue;
        const r = el.getBoundingClientRect();
        middles.push(r.left + r.width / 2);
      }
      const store = docTabsStore.getState();
      const index = tabDropIndex(e.clientX, middles);
      if (store.docs.findIndex((t) => t.id === watch.id) !== Math.max(index, 1)) store.reorder(watch.id, index);
    };
    const end = (e: PointerEvent) => {
      const watch = watchRef.current;
      if (!watch || e.pointerId !== watch.pointerId) return;
      watchRef.current = null;
      setDragId(null);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
    };
  }, []);

  const press = (tab: DocTab, e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    docTabsStore.getState().focus(tab.id);
    if (tab.id === homeTabId) return;
    watchRef.current = { id: tab.id, pointerId: e.pointerId, startX: e.clientX, dragging: false };
  };

  return (
    <div className="tabs" role="tablist" ref={stripRef}>
      {docs.map((tab) => (
        <div
          key={tab.id}
          className="tab"
          role="tab"
          data-tab-id={tab.id}
          data-kind={tab.kind}
          data-active={tab.id === activeId}
          data-drag={dragId === tab.id ? "" : undefined}
          aria-selected={tab.id === activeId}
          title={tabTooltip(tab)}
          onPointerDown={(e) => press(tab, e)}
        >
          <span className="tab__label">{tabLabel(tab)}</span>
          {tab.dirty && (
            <span className="tab__dirty" title={translate("Unsaved changes")} aria-label={translate("Unsaved changes")}>
              ●
            </span>
          )}
          {tab.id !== homeTabId && (
            <button
              type="button"
              className="tab__close"
              title={translate("Close")}
              aria-label={translate("Close")}
              onPointerDown={(e) => e.stopPropagation()}
              onClick={() => closeTab(tab.id)}
            >
              ×
            </button>
          )}
        </div>
      ))}
      <button
        type="button"
        className="tabs__new"
        title={translate("New tab — choose a vehicle (Ctrl+O)")}
        aria-label={translate("New tab — choose a vehicle (Ctrl+O)")}
        onClick={() => docTabsStore.getState().openPicker()}
      >
        +
      </button>
      {docs.length === 1 && docs[0]?.id === homeTabId && <span className="tabs__none">{translate("No file open")}</span>}
    </div>
  );
}
