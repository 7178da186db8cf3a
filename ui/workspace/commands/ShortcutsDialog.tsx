// Keyboard Shortcuts: every bindable command with its chords; "Set" captures
// the next key pressed anywhere and binds it to that command.
import { useEffect, useMemo, useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { chordOf, isModifierCode } from "./chords";
import { captureKeys } from "./keyCapture";
import { bindableCommands, pathSeparator, type BindableCommand } from "./menus";
import { shortcutStore } from "./shortcutStore";

export { keyCaptureActive } from "./keyCapture";

function englishPath(c: BindableCommand): string {
  return c.pathParts.join(pathSeparator);
}

function shownPath(c: BindableCommand): string {
  return c.pathParts.map((p) => translate(p)).join(pathSeparator);
}

/** Whether a row stays under the filter: its translated path, path, id or one of its chords holds the text, in any case. */
export function matchesFilter(c: BindableCommand, chords: readonly string[], text: string): boolean {
  const needle = text.trim().toLowerCase();
  if (needle === "") return true;
  return [shownPath(c), englishPath(c), c.command, ...chords].some((s) => s.toLowerCase().includes(needle));
}

export function ShortcutsDialog({ onClose }: { onClose(): void }) {
  useLanguage();
  const bindings = shortcutStore((s) => s.bindings);
  const [filter, setFilter] = useState("");
  const [target, setTarget] = useState<string | null>(null);
  const [note, setNote] = useState("");

  useEffect(() => {
    if (target === null) return;
    return captureKeys((e) => {
      if (e.code === "Escape") {
        setTarget(null);
        setNote(translate("Cancelled."));
        return;
      }
      if (isModifierCode(e.code)) return;
      const chord = chordOf(e);
      if (chord === null) return;
      const answer = shortcutStore.getState().bind(target, chord);
      setTarget(null);
      if (answer === "reserved")
        setNote(translate("{chord} belongs to the window — it closes menus and dialogs. Pick another.", { chord }));
      else if (answer !== null)
        setNote(translate("{chord} was on \"{command}\" and is now on this command.", { chord, command: answer }));
      else setNote(translate("{chord} bound.", { chord }));
    });
  }, [target]);

  const rows = useMemo(
    () => bindableCommands.filter((c) => matchesFilter(c, bindings[c.command] ?? [], filter)),
    [bindings, filter],
  );

  return (
    <DialogFrame onClose={onClose} title={translate("Keyboard Shortcuts")} titleId="keys-title" size="wide" className="keys" boxProps={{ "aria-labelledby": "keys-title" }}>
      <div className="dlg__body keys__body">
        <p className="fields__note">
          {translate(
            "Every command in the menus can carry a key. A shortcut you set here wins over the built-in one, and the keys already printed in the menus keep working whether or not you bind anything.",
          )}
        </p>
        <input
          className="fields__in keys__filter"
          type="search"
          placeholder={translate("Filter — e.g. nest, blank, weld")}
          aria-label={translate("Filter — e.g. nest, blank, weld")}
          value={filter}
          onChange={(e) => setFilter(e.target.value)}
        />
        <div className="lst keys__list" role="list">
          {rows.length === 0 && (
            <div className="lst__empty">{translate("Nothing matches “{what}”.", { what: filter })}</div>
          )}
          {rows.map((c) => {
            const chords = bindings[c.command] ?? [];
            return (
              <div key={c.command} className="lst__row keys__row" role="listitem" data-command={c.command}>
                <span className="keys__path">
                  {shownPath(c)}
                  {c.notBuilt ? translate(" — not built yet") : ""}
                </span>
                <span className="keys__chords">
                  {chords.length > 0
                    ? chords.map((chord) => (
                        <button
                          key={chord}
                          type="button"
                          className="keys__chip"
                          title={translate("Remove this shortcut")}
                          onClick={() => shortcutStore.getState().unbind(c.command, chord)}
                        >
                          {chord} ✕
                        </button>
                      ))
                    : c.accel !== undefined && <span className="keys__accel">{c.accel}</span>}
                </span>
                <button
                  type="button"
                  className="btn btn--small keys__set"
                  aria-pressed={target === c.command}
                  onClick={() => {
                    setNote("");
                    setTarget(c.command);
                  }}
                >
                  {target === c.command ? translate("Press a key…") : translate("Set")}
                </button>
              </div>
            );
          })}
        </div>
      </div>
      <div className="dlg__foot">
        <span className="keys__note" role="status">
          {note}
        </span>
        <span className="dlg__spacer" />
        <button
          type="button"
          className="btn"
          onClick={() => {
            shortcutStore.getState().clear();
            setNote(translate("All shortcuts cleared."));
          }}
        >
          {translate("Clear all")}
        </button>
        <button type="button" className="btn btn--primary" onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}
