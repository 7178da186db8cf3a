// The quote sheet's test page (browser tests only, never in the shipped
// bundle). View "sheet" prints `__quoteInput` (its `today` as an ISO text)
// through the real print path and leaves the answer in `__quoteResult`.
import "../../../foundation/style.css";
import "../../../foundation/theme";
import { QuoteSheetView, type QuoteSheetViewInput } from "../QuoteSheetView";

type Globals = typeof globalThis & {
  __quoteInput?: Omit<QuoteSheetViewInput, "today"> & { today: string };
  __quoteResult?: { result: unknown; warned: string[]; problems: string[] };
};

const globals = globalThis as Globals;
const root = document.getElementById("root") as HTMLElement;
const view = new URLSearchParams(location.search).get("view");

async function sheet(): Promise<void> {
  const input = globals.__quoteInput;
  if (input === undefined) throw new Error("the sheet view needs __quoteInput");
  const warned: string[] = [];
  const problems: string[] = [];
  const result = await QuoteSheetView({
    ...input,
    today: new Date(input.today),
    onWarn: (s) => warned.push(s),
    onProblem: (s) => problems.push(s),
  });
  globals.__quoteResult = { result, warned, problems };
  root.textContent = `Printed: ${JSON.stringify(result)}`;
}

if (view !== "sheet") {
  root.textContent = `No view "${view ?? ""}" on the quote sheet test page.`;
  document.body.dataset.view = "missing";
} else {
  sheet().then(
    () => {
      document.body.dataset.view = "sheet";
    },
    (thrown: unknown) => {
      root.textContent = thrown instanceof Error ? thrown.message : String(thrown);
      document.body.dataset.view = "failed";
    },
  );
}
