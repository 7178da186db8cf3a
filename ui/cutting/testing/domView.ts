// The plain views of the cutting test page (those in `cuttingViews`): the
// body's `data-view` says when the view is up, or "failed" when it threw.
import { cuttingViews } from "./views";

export function hasDomView(name: string): boolean {
  return Object.prototype.hasOwnProperty.call(cuttingViews, name);
}

export function showDomView(root: HTMLElement, name: string): void {
  const view = cuttingViews[name];
  if (view === undefined) return;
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
