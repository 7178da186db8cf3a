// The start page until the workspace frame takes over: it says which program
// runs where and asks the desktop shell for its facts through the bridge. The
// notices and the pending question show beside the routes.
import { useEffect, useState } from "react";
import { promptAsk } from "../foundation/ask";
import { notify, reportFailure } from "../foundation/notices";
import { productName, productVersion } from "../foundation/product";
import { inDesktopShell, shellInfo, type ShellInfo } from "../foundation/shell";
import { themeChoices, themeStore } from "../foundation/theme";
import { translate } from "../foundation/translate";
import { uiScaleStyle, uiSizes, uiSizeStore } from "../foundation/uiSize";
import { useLanguage } from "../foundation/useLanguage";

type ShellState = { state: "pending" } | { state: "browser" } | { state: "desktop"; info: ShellInfo } | { state: "failed" };

function factsText(shell: ShellState): string {
  switch (shell.state) {
    case "pending":
      return translate("Asking the desktop program…");
    case "browser":
      return translate("Running in a browser: the desktop functions are off.");
    case "failed":
      return "";
    case "desktop": {
      const { platform, arch, hostname } = shell.info;
      return hostname === null
        ? translate("{platform} · {arch}", { platform, arch })
        : translate("{platform} · {arch} · computer “{hostname}”", { platform, arch, hostname });
    }
  }
}

export function BootPage() {
  useLanguage();
  const theme = themeStore((s) => s.theme);
  const setTheme = themeStore((s) => s.setTheme);
  const uiSize = uiSizeStore((s) => s.uiSize);
  const scale = uiSizeStore((s) => s.scale);
  const setUiSize = uiSizeStore((s) => s.setUiSize);
  const [shell, setShell] = useState<ShellState>({ state: inDesktopShell ? "pending" : "browser" });

  useEffect(() => {
    let live = true;
    shellInfo().then(
      (info) => {
        if (!live) return;
        if (info === null) {
          setShell({ state: "browser" });
          return;
        }
        setShell({ state: "desktop", info });
      },
      (e: unknown) => {
        if (!live) return;
        setShell({ state: "failed" });
        reportFailure(e, "Reading the program facts");
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const askName = async () => {
    const initial = shell.state === "desktop" ? (shell.info.hostname ?? "") : "";
    const name = await promptAsk(translate("Name this workplace"), translate("Save"), initial);
    if (name === null || name.trim() === "") notify("Nothing was named.", "info");
    else notify(translate("Workplace named “{name}”.", { name: name.trim() }));
  };

  return (
    <div className="boot" data-shell={shell.state} style={uiScaleStyle(scale)}>
      <h1 className="boot__title">{productName}</h1>
      <p className="boot__facts" id="zeft-boot-version">
        {translate("Version {version}", {
          version: shell.state === "desktop" ? shell.info.appVersion : productVersion,
        })}
      </p>
      <p className="boot__facts" id="zeft-boot-shell">
        {factsText(shell)}
      </p>
      <div className="boot__actions">
        <div className="themetoggle" role="group">
          {themeChoices.map((c) => (
            <button
              key={c.id}
              type="button"
              className="themetoggle__btn"
              aria-pressed={theme === c.id}
              data-theme-choice={c.id}
              onClick={() => setTheme(c.id)}
            >
              {translate(c.label)}
            </button>
          ))}
        </div>
        <div className="uisize" role="group">
          {uiSizes.map((s) => (
            <button
              key={s.id}
              type="button"
              className="uisize__btn"
              aria-pressed={uiSize === s.id}
              data-size={s.id}
              onClick={() => setUiSize(s.id)}
            >
              {translate(s.label)}
            </button>
          ))}
        </div>
      </div>
      <div className="boot__actions">
        <button type="button" className="btn" id="zeft-boot-notice" onClick={() => notify("The interface is ready.", "info", productName)}>
          {translate("Show a notice")}
        </button>
        <button type="button" className="btn btn--primary" id="zeft-boot-ask" onClick={() => void askName()}>
          {translate("Ask a question")}
        </button>
      </div>
    </div>
  );
}
