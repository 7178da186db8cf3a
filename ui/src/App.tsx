// The routes, in the fragment of the page address so that a reload or a deep
// link reaches the same one; beside them, the notice and question hosts.
import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { AskDialog } from "../foundation/AskDialog";
import { Toasts } from "../foundation/Toasts";
import { uiScaleStyle, uiSizeStore } from "../foundation/uiSize";
import { LoginScreen } from "../service/login/LoginScreen";
import { BootGate } from "../workspace/BootGate";
import { BootPage } from "./BootPage";

export function App() {
  const scale = uiSizeStore((s) => s.scale);
  return (
    <HashRouter>
      <Routes>
        <Route path="/login" element={<LoginScreen />} />
        <Route
          path="/home"
          element={
            <BootGate>
              <BootPage />
            </BootGate>
          }
        />
        <Route
          path="/editor"
          element={
            <BootGate>
              <BootPage />
            </BootGate>
          }
        />
        <Route path="*" element={<Navigate to="/home" replace />} />
      </Routes>
      <div className="hosts" style={uiScaleStyle(scale)}>
        <Toasts />
        <AskDialog />
      </div>
    </HashRouter>
  );
}
