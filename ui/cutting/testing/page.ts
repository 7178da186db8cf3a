// The cutting test page (browser tests only, never in the shipped bundle): it
// shows the one view named by `?view=`. A test installs the `__plot` hook and
// whatever its view reads before the page's scripts run; the body's
// `data-view` says when the view is up ("missing" or "failed" otherwise).
import "../../foundation/style.css";
import "../../foundation/theme";
import { cuttingViews } from "./views";

const root = document.getElementById("root") as HTMLElement;
const name = new URLSearchParams(location.search).get("view") ?? "";
const view = Object.prototype.hasOwnProperty.call(cuttingViews, name) ? cuttingViews[name] : undefined;

if (view === undefined) {
  root.textContent = `No view "${name}" on the cutting test page.`;
  document.body.dataset.view = "missing";
} else {
  Promise.resolve()
    .then(() => view(root))
    .then(
      () => {
        document.body.dataset.view = name;
      },
      (thrown: unknown) => {
        root.textContent = thrown instanceof Error ? thrown.message : String(thrown);
        document.body.dataset.view = "failed";
      },
    );
}
