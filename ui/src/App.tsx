// The routes, in the fragment of the page address so that a reload or a deep
// link reaches the same one; both workspace routes show the editor shell behind
// the boot gate; beside them, the notice and question hosts.
import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { AskDialog } from "../foundation/AskDialog";
import { Toasts } from "../foundation/Toasts";
import { uiScaleStyle, uiSizeStore } from "../foundation/uiSize";
import { LoginScreen } from "../service/login/LoginScreen";
import { BootGate } from "../workspace/BootGate";
import { EditorShell } from "../workspace/shell";

export function App() {
  const scale = uiSizeStore((s) => s.scale);
  return (
    <HashRouter>
      <Routes>
        <Route path="/login" element={<LoginScreen />} />
        {/* One shell for both workspace routes, so that moving between them keeps the open tabs mounted. */}
        <Route
          element={
            <BootGate>
              <EditorShell />
            </BootGate>
          }
        >
          <Route path="/home" />
          <Route path="/editor" />
        </Route>
        <Route path="*" element={<Navigate to="/home" replace />} />
      </Routes>
      <div className="hosts" style={uiScaleStyle(scale)}>
        <Toasts />
        <AskDialog />
      </div>
    </HashRouter>
  );
}
