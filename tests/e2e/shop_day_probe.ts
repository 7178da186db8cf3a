// The page side of the shop's day: drives the program's window through its own
// controls the way a person would (clicks, typed text, key presses on the
// elements a person uses) and waits on what the screen shows. Every step
// writes one log line through the bridge: "probe step <x> done", "probe step
// <x> skipped: <why>" or "probe failed at <x>: <what> | screen: <text>"; the
// shell script reads them from the program's log. Bundled into one classic
// script by shop_day.sh, with `zeftShopDay` set in front of it.
import { translate } from "../../ui/foundation/translate";

interface ShopDayConfig {
  /** "first": sign in and run the day; "restart": reopen the saved pattern after a restart. */
  phase: "first" | "restart" | "outbox";
  email: string;
  password: string;
  wrongPassword: string;
  shopName: string;
  /** The fixture's name and text, handed to the import chooser as a picked file. */
  fixtureName: string;
  fixtureSvg: string;
  listenerPort: number;
  /** The fixture's parts, width and height as the foot bar shows them. */
  partSizes: [string, string][];
  /** Step letter (or check name) → the reason it is not run yet. */
  skip: Record<string, string>;
}

declare const zeftShopDay: ShopDayConfig;
interface Bridge {
  invoke(name: string, args: unknown): Promise<unknown>;
}
declare global {
  interface Window {
    __zeftBridge?: Bridge;
    __zeftLocalGateway?: string;
  }
}

const config = zeftShopDay;
const limitMs = 60_000;

class StepFailure extends Error {}

const say = (text: string) =>
  window.__zeftBridge?.invoke("log|log", { level: 3, message: `probe ${text}`, location: "probe" }) ?? Promise.resolve();

/** The visible text of the window, in one line, for failure messages. */
const screenText = () => (document.body?.innerText ?? "").replace(/\s+/g, " ").trim().slice(0, 1500);

/** Waits until `test` answers something, for at most 60 s; fails with what the screen shows. */
async function until<T>(what: string, test: () => T | null | undefined | false): Promise<T> {
  for (const end = Date.now() + limitMs; ; ) {
    const found = test();
    if (found) return found;
    if (Date.now() >= end) throw new StepFailure(`waited 60 s for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const visible = (el: Element): boolean => (el as HTMLElement).offsetParent !== null || el.getClientRects().length > 0;

/** A visible control whose own text, accessible name or tooltip is the translated label. */
function control(label: string, root: ParentNode = document): HTMLElement | null {
  const want = translate(label);
  const all = Array.from(root.querySelectorAll<HTMLElement>("button, [role=button], [role=menuitem], [role=tab], a, label"));
  return (
    all.find(
      (el) =>
        visible(el) &&
        ((el.textContent ?? "").trim() === want || el.getAttribute("aria-label") === want || el.getAttribute("title") === want),
    ) ?? null
  );
}

const hasText = (text: string) => (document.body?.innerText ?? "").includes(text);

/** A press and release of the primary button, then the click, as a mouse gives them. */
function click(el: HTMLElement): void {
  el.scrollIntoView({ block: "nearest" });
  const box = el.getBoundingClientRect();
  const at = { bubbles: true, cancelable: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, button: 0 };
  el.dispatchEvent(new PointerEvent("pointerdown", { ...at, pointerId: 1, isPrimary: true }));
  el.dispatchEvent(new MouseEvent("mousedown", at));
  el.focus();
  el.dispatchEvent(new PointerEvent("pointerup", { ...at, pointerId: 1, isPrimary: true }));
  el.dispatchEvent(new MouseEvent("mouseup", at));
  el.click();
}

/** Typed text: the field takes focus and gets the text through its own setter with an input event. */
function type(field: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  field.focus();
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(field, text);
  field.dispatchEvent(new Event("input", { bubbles: true }));
  field.dispatchEvent(new Event("change", { bubbles: true }));
}

function press(target: EventTarget, key: string, extra: KeyboardEventInit = {}): void {
  const init = { key, bubbles: true, cancelable: true, ...extra };
  target.dispatchEvent(new KeyboardEvent("keydown", init));
  target.dispatchEvent(new KeyboardEvent("keyup", init));
}

/** Asks the shell script for a screenshot of the window and waits until it is taken. */
async function shot(name: string): Promise<void> {
  // Two frames: the step's last change is laid out and painted before the shot.
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await say(`shot ${name}`);
  await until(`the screenshot ${name}`, () => taken.has(name));
}
// The shell script answers a screenshot request through the stand-in's fault
// control: a request to /__probe/shot-<name> succeeds once it is taken.
const taken = new Set<string>();
async function watchShots(): Promise<void> {
  const gateway = window.__zeftLocalGateway ?? "";
  for (;;) {
    for (const name of ["b", "d", "f", "g"]) {
      if (taken.has(name)) continue;
      try {
        const answer = await fetch(`${gateway}/__probe/shot-${name}`);
        if (answer.ok) taken.add(name);
      } catch {
        // the stand-in is between answers; try again
      }
    }
    if (taken.size === 4) return;
    await new Promise((r) => setTimeout(r, 250));
  }
}

// ---------------------------------------------------------------------------
// The journey

async function signIn(): Promise<void> {
  const submit = await until("the sign-in page", () => document.querySelector<HTMLButtonElement>("[data-testid=login-submit]"));
  const email = await until("the e-mail field", () => document.querySelector<HTMLInputElement>("input[name=email]"));
  const password = await until("the password field", () => document.querySelector<HTMLInputElement>("input[name=password]"));
  type(email, config.email);
  type(password, config.wrongPassword);
  click(submit);
  const refusal = translate("Email or password is incorrect.");
  await until(`the refusal "${refusal}"`, () =>
    Array.from(document.querySelectorAll("[role=alert]")).find((a) => (a.textContent ?? "").includes(refusal)),
  );
  await say(`refused: ${refusal}`);
  type(password, config.password);
  click(submit);
  await until("the signed-in window", () => location.hash.startsWith("#/home") && !document.querySelector("[data-testid=login-submit]"));
}

/** Runs a check of a step unless the screen it needs is not there yet (said in the log). */
async function check(name: string, run: () => Promise<void>): Promise<void> {
  const why = config.skip[name];
  if (why !== undefined) {
    await say(`check ${name} skipped: ${why}`);
    return;
  }
  await run();
  await say(`check ${name} done`);
}

async function homeAndNewTab(): Promise<void> {
  await check("b-shop", async () => {
    await until(`the shop's name "${config.shopName}"`, () => hasText(config.shopName));
  });
  const plus = await until("the new-tab button", () => control("New tab — choose a vehicle (Ctrl+O)"));
  click(plus);
  await until("a picker tab", () => hasText(translate("Choose a vehicle")));
  await shot("b");
}

async function importPanels(): Promise<void> {
  // The file enters the way a pick in the file chooser delivers it: the chooser's input gets it and changes.
  const input = await until("the import chooser", () => document.querySelector<HTMLInputElement>("input#import-file"));
  const file = new File([config.fixtureSvg], config.fixtureName, { type: "image/svg+xml" });
  const transfer = new DataTransfer();
  transfer.items.add(file);
  input.files = transfer.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  const title = config.fixtureName.replace(/\.[^.]*$/, "");
  await until(`the tab "${title}"`, () =>
    Array.from(document.querySelectorAll("[role=tab]")).find((t) => (t.textContent ?? "").includes(title)),
  );
  const notice = translate("Imported {format}: {n} contour(s){size}. Check the size against the real part.", {
    format: "SVG",
    n: 5,
    size: "\u0000",
  }).split("\u0000")[0] as string;
  await until(`the notice "${notice}"`, () => hasText(notice));
  await check("c-sizes", async () => {
    // Each part selected on the canvas in turn: the foot bar tells its size.
    for (const [w, h] of config.partSizes) {
      press(window, "Tab");
      await until(`a part of ${w} × ${h}`, () => hasText(`${w}`) && hasText(`${h}`));
    }
  });
}

async function blankAndNest(): Promise<void> {
  click(await until("the blank tool", () => control("Add Blank")));
  const width = await until("the blank's width field", () => document.querySelector<HTMLInputElement>("[data-testid=blank-width]"));
  type(width, "24");
  press(width, "Enter");
  click(await until("Auto Nest", () => control("Auto Nest")));
  click(await until("the nest button", () => control("Nest")));
  await until("the nest result", () => hasText(translate("Nested")));
  await shot("d");
}

async function machineAndCalibration(): Promise<void> {
  click(await until("the devices button", () => control("Cutting Devices…")));
  click(await until("network set-up", () => control("It is on the network…")));
  type(await until("the host field", () => document.querySelector<HTMLInputElement>("input[name=host]")), "127.0.0.1");
  type(await until("the port field", () => document.querySelector<HTMLInputElement>("input[name=port]")), String(config.listenerPort));
  click(await until("Calibrate", () => control("Calibrate…")));
  click(await until("send the figure", () => control("Send the calibration square")));
}

async function plotTheJob(): Promise<void> {
  click(await until("the Plot button", () => control("Plot")));
  const digest = await until("the preview's SHA-256", () => document.querySelector("[data-testid=plot-sha256]")?.textContent?.trim());
  await say(`preview sha256 ${digest}`);
  // The job as the dialog compiled it, for the script's own read-back check with plotc.
  const job = document.querySelector("[data-testid=plot-job-json]")?.textContent?.trim();
  if (job) await say(`job ${job}`);
  click(await until("Send", () => control("Send to plotter")));
  await until("the sent notice", () => hasText(translate("Sent")));
  await shot("f");
}

async function saveToLibrary(): Promise<void> {
  press(window, "s", { ctrlKey: true });
  const name = await until("the Save As name", () => document.querySelector<HTMLInputElement>("[data-testid=save-name]"));
  type(name, "Shop day panels");
  click(await until("Create and save", () => control("Create and save")));
  await until("the saved notice", () => hasText(translate("Saved as “{name}” — Ctrl+S now writes into it.", { name: "Shop day panels" })));
  await shot("g");
}

async function reopenFromLibrary(): Promise<void> {
  click(await until("the new-tab button", () => control("New tab — choose a vehicle (Ctrl+O)")));
  click(await until("the saved pattern", () => control("Shop day panels")));
  await until("the reopened tab", () => Array.from(document.querySelectorAll("[role=tab]")).find((t) => (t.textContent ?? "").includes("Shop day panels")));
}

type Step = readonly [letter: string, run: () => Promise<void>];

const journeys: Record<ShopDayConfig["phase"], Step[]> = {
  first: [
    ["a", signIn],
    ["b", homeAndNewTab],
    ["c", importPanels],
    ["d", blankAndNest],
    ["e", machineAndCalibration],
    ["f", plotTheJob],
    ["g", saveToLibrary],
  ],
  restart: [["g2", reopenFromLibrary]],
  outbox: [["o", plotTheJob]],
};

async function run(): Promise<void> {
  window.addEventListener("error", (event) => void say(`page error: ${event.message}`));
  window.addEventListener("unhandledrejection", (event) => void say(`page error: unhandled ${String(event.reason)}`));
  void watchShots();
  await say(`start ${config.phase} on ${location.hash}`);
  for (const [letter, step] of journeys[config.phase]) {
    const why = config.skip[letter];
    if (why !== undefined) {
      await say(`step ${letter} skipped: ${why}`);
      continue;
    }
    try {
      await step();
    } catch (error) {
      await say(`failed at ${letter}: ${(error as Error).message} | screen: ${screenText()}`);
      return;
    }
    await say(`step ${letter} done`);
  }
  await say("journey done");
}

// The script runs on every page the window loads; the journey runs once per program start.
if (!sessionStorage.getItem("zeft.probe.shopDay")) {
  sessionStorage.setItem("zeft.probe.shopDay", "started");
  void run();
}
