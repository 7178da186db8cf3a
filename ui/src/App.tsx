// The routes, in the fragment of the page address so that a reload or a deep
// link reaches the same one; both workspace routes show the editor shell behind
// the boot gate; beside them, the notice and question hosts.
//
// The editor shell (and the editor, nesting and cutting screens below it) is a
// script of its own: the sign-in screen shows without parsing and running it.
// It is fetched once the first screen has been painted, so that it is there by
// the time anybody has signed in.
import { lazy, Suspense, useEffect } from "react";
import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { AskDialog } from "../foundation/AskDialog";
import { Toasts } from "../foundation/Toasts";
import { uiScaleStyle, uiSizeStore } from "../foundation/uiSize";
import { LoginScreen } from "../service/login/LoginScreen";
import { sessionStore } from "../service/session";
import { BootGate } from "../workspace/BootGate";

const loadEditorShell = () => import("../workspace/shell");
const EditorShell = lazy(() => loadEditorShell().then((m) => ({ default: m.EditorShell })));

/** How long after the first screen's frame the editor shell is fetched. */
const editorShellDelayMs = 300;

/**
 * Fetches the editor shell a moment after the frame that shows the first
 * screen (the session is ready by then, and the sign-in screen or the shell
 * itself has been drawn): running it any earlier holds that frame back.
 */
function useEditorShellAfterFirstScreen(): void {
  const ready = sessionStore((s) => s.ready);
  useEffect(() => {
    if (!ready) return;
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        timer = setTimeout(() => void loadEditorShell().catch(() => {}), editorShellDelayMs);
      });
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [ready]);
}

export function App() {
  const scale = uiSizeStore((s) => s.scale);
  useEditorShellAfterFirstScreen();
  return (
    <HashRouter>
      <Routes>
        <Route path="/login" element={<LoginScreen />} />
        {/* One shell for both workspace routes, so that moving between them keeps the open tabs mounted. */}
        <Route
          element={
            <BootGate>
              <Suspense fallback={<div className="boot" role="status" aria-live="polite" />}>
                <EditorShell />
              </Suspense>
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
