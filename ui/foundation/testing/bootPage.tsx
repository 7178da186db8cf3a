// The start page with the notice and question hosts, on its own (browser tests
// only, never in the shipped bundle): the foundation's look is checked on it.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../style.css";
import "../theme";
import { AskDialog } from "../AskDialog";
import { Toasts } from "../Toasts";
import { uiScaleStyle, uiSizeStore } from "../uiSize";
import { BootPage } from "../../src/BootPage";

function Page() {
  const scale = uiSizeStore((s) => s.scale);
  return (
    <>
      <BootPage />
      <div className="hosts" style={uiScaleStyle(scale)}>
        <Toasts />
        <AskDialog />
      </div>
    </>
  );
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Page />
    </StrictMode>,
  );
}
