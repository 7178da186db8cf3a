// The note above every Home face while this computer has no plotter set up
// and the user has not said it is on another computer.
import { useState } from "react";
import { useStore } from "zustand";
import { useLanguage } from "../../foundation/useLanguage";
import { machinesStore } from "../../cutting/machines/machinesStore";
import { homeText as translate, plotterElsewhere, setPlotterElsewhere } from "./dashboard";

export function PlotterNudge({ onSetUp }: { onSetUp(): void }) {
  useLanguage();
  const machines = useStore(machinesStore, (s) => s.machines.length);
  const [elsewhere, setElsewhere] = useState(plotterElsewhere);
  if (machines > 0 || elsewhere) return null;
  return (
    <div className="nudge" role="note" data-testid="plotter-nudge">
      <span className="nudge__text">{translate("No plotter is set up on this computer. Set one up and the program can cut.")}</span>
      <button type="button" className="btn btn--primary btn--small" onClick={onSetUp}>
        {translate("Set up a plotter")}
      </button>
      <button
        type="button"
        className="btn btn--small"
        onClick={() => {
          setPlotterElsewhere();
          setElsewhere(true);
        }}
      >
        {translate("The plotter is on another computer")}
      </button>
    </div>
  );
}
