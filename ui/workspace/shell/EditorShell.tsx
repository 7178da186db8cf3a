// The workspace frame behind both "/home" and "/editor": the title bar, the
// document tabs, the menu bar, the toolbar and palette, the stack of open tabs,
// the colour strip, the foot bar, and the hosts of the workspace's dialogs and
// hidden file inputs. Other workspace modules fill its slots (./slots).
import { useEffect } from "react";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { useLanguage } from "../../foundation/useLanguage";
import { docTabsStore } from "../../service/documents/docTabs";
import "./parts";
import { ShellSlotView } from "./slots";
import { TabStack } from "./TabStack";
import { TabStrip } from "./TabStrip";
import { windowTitle } from "./windowTitle";

function useWindowTitle(): string {
  const tab = docTabsStore((s) => s.docs.find((t) => t.id === s.activeId) ?? null);
  const title = windowTitle(tab, null);
  useEffect(() => {
    document.title = title;
  }, [title]);
  return title;
}

export function EditorShell() {
  useLanguage();
  const scale = uiSizeStore((s) => s.scale);
  const view = docTabsStore((s) => s.docs.find((t) => t.id === s.activeId)?.kind ?? "none");
  const title = useWindowTitle();

  return (
    <div className="ed" data-view={view} data-strip="off" style={uiScaleStyle(scale)}>
      <header className="ed__title">
        <span className="ed__wintitle" data-testid="window-title">
          {title}
        </span>
        <ShellSlotView slot="titleBar" />
      </header>
      <TabStrip />
      <div className="ed__work">
        <TabStack />
      </div>
      {view === "document" && <ShellSlotView slot="colourStrip" />}
      <footer className="ed__foot">
        <ShellSlotView slot="footBar" />
      </footer>
      <div className="ed__hidden" hidden>
        <ShellSlotView slot="hiddenInputs" />
      </div>
      <ShellSlotView slot="dialogs" />
    </div>
  );
}
