// The crash screen test page (tests only, never in the shipped bundle): a tree
// that fails while drawing, inside the crash screen, in the stored theme and
// interface size. The log lines it wrote are kept on `window.__crashLog`.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../../foundation/style.css";
import "../../../foundation/theme";
import type { LogFields } from "../../../foundation/log";
import { CrashScreen } from "../CrashScreen";

const lines: Array<[string, LogFields | undefined]> = [];
(window as unknown as { __crashLog: typeof lines }).__crashLog = lines;

function Workspace(): never {
  throw new TypeError("Cannot read properties of undefined (reading 'bounds')");
}

const view = new URLSearchParams(location.search).get("view") ?? "";
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <CrashScreen report={(message, fields) => lines.push([message, fields])}>
      <Workspace />
    </CrashScreen>
  </StrictMode>,
);
// The panel is up once React has committed it.
const mark = () => {
  if (document.querySelector(".crash")) document.body.dataset.view = view;
  else requestAnimationFrame(mark);
};
mark();
