// Customize Toolbar: the buttons on a bar and the ones that could be, with the
// changes written to the bar as they are made.
import { useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { buttonTitle, catalogueEntry, iconClass, iconStyle, toolCatalogue } from "./toolbar";
import { barSeparator, toolbarLayout, type BarId } from "./toolbarLayout";

const barNames: Readonly<Record<BarId, string>> = { workspace: "Workspace", palette: "Tool palette" };

function RowLabel({ id }: { id: string }) {
  if (id === barSeparator)
    return (
      <>
        <span className="icon custtb__sepicon" aria-hidden="true" />
        <span>{translate("Separator")}</span>
      </>
    );
  const entry = catalogueEntry(id);
  return (
    <>
      <span className={iconClass(id)} style={iconStyle(id)} aria-hidden="true" />
      <span>{entry ? buttonTitle(entry) : id}</span>
    </>
  );
}

export function CustomizeToolbar({ bar: startBar = "workspace", onClose }: { bar?: BarId; onClose(): void }) {
  useLanguage();
  const [bar, setBar] = useState<BarId>(startBar);
  const bars = toolbarLayout((s) => s.bars);
  const current = bars[bar];
  const [chosen, setChosen] = useState<string | null>(null);
  const [selected, setSelected] = useState<number | null>(null);

  const available = [barSeparator, ...toolCatalogue.map((t) => t.id).filter((id) => !current.includes(id))];
  const chosenShown = chosen !== null && available.includes(chosen) ? chosen : null;
  const selectedShown = selected !== null && selected < current.length ? selected : null;

  const switchBar = (next: BarId) => {
    setBar(next);
    setChosen(null);
    setSelected(null);
  };

  const add = (id: string | null) => {
    if (id === null) return;
    const after = selectedShown ?? -1;
    const before = toolbarLayout.getState().bars[bar].length;
    toolbarLayout.getState().add(bar, id, after);
    if (toolbarLayout.getState().bars[bar].length === before) return;
    setSelected(after + 1);
    setChosen(id === barSeparator ? id : null);
  };

  const remove = (index: number | null) => {
    if (index === null) return;
    toolbarLayout.getState().remove(bar, index);
    const left = toolbarLayout.getState().bars[bar].length;
    setSelected(left === 0 ? null : Math.min(index, left - 1));
  };

  const move = (step: number) => {
    if (selectedShown === null) return;
    const to = selectedShown + step;
    if (to < 0 || to >= current.length) return;
    toolbarLayout.getState().move(bar, selectedShown, step);
    setSelected(to);
  };

  const title = translate("Customize Toolbar — {bar}", { bar: translate(barNames[bar]) });
  return (
    <DialogFrame onClose={onClose} title={title} size="wide" className="custtb" boxProps={{ "aria-label": title }}>
      <div className="dlg__body custtb__body">
        <div className="custtb__bars" role="radiogroup" aria-label={translate("Toolbars:")}>
          <span>{translate("Toolbars:")}</span>
          {(["workspace", "palette"] as const).map((id) => (
            <label key={id} className="custtb__radio">
              <input type="radio" name="custtb-bar" checked={bar === id} onChange={() => switchBar(id)} />
              {translate(barNames[id])}
            </label>
          ))}
        </div>
        <div className="custtb__cols">
          <div className="custtb__col">
            <div className="custtb__head" id="custtb-avail">
              {translate("Available toolbar buttons:")}
            </div>
            <div className="lst custtb__list" role="listbox" aria-labelledby="custtb-avail">
              {available.map((id) => (
                <div
                  key={id}
                  className="lst__row"
                  role="option"
                  aria-selected={chosenShown === id}
                  data-id={id}
                  onClick={() => setChosen(id)}
                  onDoubleClick={() => add(id)}
                >
                  <RowLabel id={id} />
                </div>
              ))}
            </div>
          </div>
          <div className="custtb__mid">
            <button type="button" className="btn" disabled={chosenShown === null} onClick={() => add(chosenShown)}>
              {translate("Add →")}
            </button>
            <button type="button" className="btn" disabled={selectedShown === null} onClick={() => remove(selectedShown)}>
              {translate("← Remove")}
            </button>
          </div>
          <div className="custtb__col">
            <div className="custtb__head" id="custtb-current">
              {translate("Current toolbar buttons:")}
            </div>
            <div className="lst custtb__list" role="listbox" aria-labelledby="custtb-current">
              {current.map((id, i) => (
                <div
                  key={`${i}-${id}`}
                  className="lst__row"
                  role="option"
                  aria-selected={selectedShown === i}
                  data-id={id}
                  onClick={() => setSelected(i)}
                  onDoubleClick={() => remove(i)}
                >
                  <RowLabel id={id} />
                </div>
              ))}
            </div>
          </div>
          <div className="custtb__mid">
            <button type="button" className="btn" disabled={selectedShown === null || selectedShown === 0} onClick={() => move(-1)}>
              {translate("Move Up")}
            </button>
            <button
              type="button"
              className="btn"
              disabled={selectedShown === null || selectedShown === current.length - 1}
              onClick={() => move(1)}
            >
              {translate("Move Down")}
            </button>
          </div>
        </div>
        <p className="fields__note custtb__note">
          {translate(
            "Changes apply to the bar immediately and are kept for this device. Reset restores the layout the product ships with.",
          )}
        </p>
      </div>
      <div className="dlg__foot">
        <button
          type="button"
          className="btn"
          onClick={() => {
            toolbarLayout.getState().reset(bar);
            setSelected(null);
          }}
        >
          {translate("Reset")}
        </button>
        <span className="dlg__spacer" />
        <button type="button" className="btn btn--primary" onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}
