// The workspace's menu bar: nine menus, opened by a press on their title.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { isSeparator, menuBarModel, type MenuEntry, type MenuItem } from "./menus";
import { printedShortcut, workspaceMenuLabel } from "./menuLabels";
import { shortcutStore } from "./shortcutStore";

export interface MenuBarProps {
  onCommand(command: string): void;
  hasSelection: boolean;
  isChecked(command: string): boolean;
  /** The printed shortcut; defaults to the first user chord, else the entry's own. */
  accelFor?(command: string): string | undefined;
  /** Another label for an entry; undefined keeps the menu's own. */
  labelFor?(command: string): string | undefined;
  /** False while the active tab is not a document: an open menu closes. */
  onScreen: boolean;
  /** Where an entry with a route goes. */
  onNavigate?(route: string): void;
}

/** Keeps this many pixels between a submenu and every window edge. */
export const submenuMargin = 4;

export function isPickable(entry: MenuItem, hasSelection: boolean): boolean {
  return entry.enabled !== false && !entry.submenu && !(entry.needsSelection && !hasSelection);
}

/** Where a submenu goes: right of its row, else left of it; always `margin` px inside the window. */
export function placeSubmenu(
  row: { left: number; right: number; top: number },
  size: { width: number; height: number },
  win: { width: number; height: number },
  margin = submenuMargin,
): { left: number; top: number } {
  let left = row.right;
  if (left + size.width > win.width - margin) left = row.left - size.width;
  left = Math.max(margin, Math.min(left, win.width - margin - size.width));
  let top = row.top;
  top = Math.max(margin, Math.min(top, win.height - margin - size.height));
  return { left, top };
}

interface EntryListProps {
  entries: readonly MenuEntry[];
  props: MenuBarProps;
  pick(entry: MenuItem): void;
}

function Submenu({ entry, props, pick }: { entry: MenuItem; props: MenuBarProps; pick(entry: MenuItem): void }) {
  const [open, setOpen] = useState(false);
  const rowRef = useRef<HTMLButtonElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);

  const place = useCallback(() => {
    const row = rowRef.current?.getBoundingClientRect();
    const box = boxRef.current?.getBoundingClientRect();
    if (!row || !box) return;
    setPos(
      placeSubmenu(
        { left: row.left, right: row.right, top: row.top },
        { width: box.width, height: box.height },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, []);

  useLayoutEffect(() => {
    if (!open) {
      setPos(null);
      return;
    }
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [open, place]);

  const style: CSSProperties = pos
    ? { position: "fixed", left: pos.left, top: pos.top }
    : { position: "fixed", left: 0, top: 0, visibility: "hidden" };
  return (
    <div className="menu__sub" onMouseEnter={() => setOpen(true)} onMouseLeave={() => setOpen(false)}>
      <button
        ref={rowRef}
        type="button"
        className="menu__item"
        role="menuitem"
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={entry.enabled === false}
        onClick={() => setOpen(true)}
      >
        <span className="menu__check" aria-hidden="true" />
        <span className="menu__label">{translate(entry.label)}</span>
        <span className="menu__more" aria-hidden="true">
          ▸
        </span>
      </button>
      {open && (
        <div ref={boxRef} className="menu menu--sub" role="menu" style={style} data-testid="submenu">
          <EntryList entries={entry.submenu ?? []} props={props} pick={pick} />
        </div>
      )}
    </div>
  );
}

function EntryList({ entries, props, pick }: EntryListProps) {
  return (
    <>
      {entries.map((entry, i) => {
        if (isSeparator(entry)) return <div key={`sep${i}`} className="menu__sep" role="separator" />;
        if (entry.submenu) return <Submenu key={entry.label} entry={entry} props={props} pick={pick} />;
        const command = entry.command;
        const label =
          (command !== undefined ? props.labelFor?.(command) : undefined) ?? workspaceMenuLabel(command, entry.label);
        const accel =
          command !== undefined && props.accelFor ? props.accelFor(command) : printedShortcut(command, entry.accel);
        const checked = entry.checkable === true && command !== undefined && props.isChecked(command);
        const pickable = isPickable(entry, props.hasSelection);
        return (
          <button
            key={command ?? entry.label}
            type="button"
            className="menu__item"
            role={entry.checkable ? "menuitemcheckbox" : "menuitem"}
            aria-checked={entry.checkable ? checked : undefined}
            disabled={!pickable}
            aria-description={entry.title !== undefined ? translate(entry.title) : undefined}
            data-command={command}
            onClick={() => pick(entry)}
          >
            <span className="menu__check" aria-hidden="true">
              {checked ? "✓" : ""}
            </span>
            <span className="menu__label">{label}</span>
            {accel && <span className="menu__accel">{accel}</span>}
            {/* The hint is part of the menu, so it goes when the menu closes (a window's own tooltip can outstay it). */}
            {entry.title !== undefined && (
              <span className="menu__hint" role="tooltip" aria-hidden="true">
                {translate(entry.title)}
              </span>
            )}
          </button>
        );
      })}
    </>
  );
}

/**
 * A menu under its title, moved left as far as needed to stay inside the
 * window, and as tall as the room below its top allows (it scrolls beyond).
 */
function DropDown({ label, children }: { label: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState<{ shift: number; maxHeight: number | undefined }>({ shift: 0, maxHeight: undefined });
  const shiftRef = useRef(0);
  useLayoutEffect(() => {
    const place = () => {
      const box = ref.current;
      if (!box) return;
      const rect = box.getBoundingClientRect();
      const anchorLeft = rect.left - shiftRef.current;
      const over = anchorLeft + rect.width - (window.innerWidth - submenuMargin);
      const next = over > 0 ? -Math.min(over, Math.max(0, anchorLeft - submenuMargin)) : 0;
      shiftRef.current = next;
      setFit({ shift: next, maxHeight: Math.max(0, window.innerHeight - submenuMargin - rect.top) });
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, []);
  const style: CSSProperties = { ...(fit.shift !== 0 ? { left: fit.shift } : {}), ...(fit.maxHeight !== undefined ? { maxHeight: fit.maxHeight } : {}) };
  return (
    <div ref={ref} className="menu" role="menu" aria-label={label} style={style}>
      {children}
    </div>
  );
}

export function MenuBar(props: MenuBarProps) {
  useLanguage();
  shortcutStore((s) => s.bindings);
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const barRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!props.onScreen) setOpenIndex(null);
  }, [props.onScreen]);

  useEffect(() => {
    if (openIndex === null) return;
    const onPress = (e: MouseEvent) => {
      if (barRef.current && e.target instanceof Node && barRef.current.contains(e.target)) return;
      setOpenIndex(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpenIndex(null);
    };
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [openIndex]);

  const pick = (entry: MenuItem) => {
    if (!isPickable(entry, props.hasSelection)) return;
    setOpenIndex(null);
    if (entry.route !== undefined) props.onNavigate?.(entry.route);
    else if (entry.command !== undefined) props.onCommand(entry.command);
  };

  const shown = props.onScreen ? openIndex : null;
  return (
    <div className="menubar" role="menubar" ref={barRef}>
      {menuBarModel.map((menu, i) => (
        <div key={menu.label} className="menubar__slot">
          <button
            type="button"
            className="menubar__item"
            aria-haspopup="menu"
            aria-expanded={shown === i}
            onMouseDown={(e) => {
              e.preventDefault();
              setOpenIndex(shown === i ? null : i);
            }}
            onMouseEnter={() => {
              if (shown !== null && shown !== i) setOpenIndex(i);
            }}
          >
            {translate(menu.label)}
          </button>
          {shown === i && (
            <DropDown label={translate(menu.label)}>
              <EntryList entries={menu.items} props={props} pick={pick} />
            </DropDown>
          )}
        </div>
      ))}
    </div>
  );
}
