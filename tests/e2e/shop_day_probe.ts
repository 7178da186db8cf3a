// The page side of the shop's day: drives the program's window through its own
// controls the way a person would (clicks, typed text, key presses on the
// elements a person uses) and waits on what the screen shows. Every step
// writes one log line through the bridge: "probe step <x> done" or "probe
// failed at <x>: <what> | screen: <text>"; the
// shell script reads them from the program's log. Bundled into one classic
// script by shop_day.sh, with `zeftShopDay` set in front of it.
import { translate } from "../../ui/foundation/translate";

interface ShopDayConfig {
  /**
   * "first": sign in and run the day; "restart": reopen the saved pattern after a restart;
   * "outbox": reopen it and cut it again; "drained": one more start, for the outbox to empty.
   */
  phase: "first" | "restart" | "outbox" | "drained";
  email: string;
  password: string;
  wrongPassword: string;
  shopName: string;
  /** The fixture's name and text, handed to the import chooser as a picked file. */
  fixtureName: string;
  fixtureSvg: string;
  listenerPort: number;
  /** The five parts together as the file draws them, width and height in inches. */
  drawnSizeIn: [number, number];
  /** The blank of step d, along and across the roll, inches. */
  blankIn: [number, number];
  /** The name the pattern is saved under in the shop's library. */
  patternName: string;
  /** The foot bar's size of the five after the nest, as the first run logged it (later runs). */
  nestedFoot: string;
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

/**
 * Asks the shell script for a screenshot of the window and waits until it is
 * taken: the script answers through the stand-in's fault control, after which
 * a request to /__probe/shot-<name> succeeds.
 */
async function shot(name: string): Promise<void> {
  // Two frames: the step's last change is laid out and painted before the shot.
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await say(`shot ${name}`);
  const gateway = window.__zeftLocalGateway ?? "";
  await untilAsync(`the screenshot ${name}`, async () => {
    try {
      return (await fetch(`${gateway}/__probe/shot-${name}`)).ok;
    } catch {
      return false; // the stand-in is between answers; ask again
    }
  });
}

/** As `until`, for a test that has to wait on something itself. */
async function untilAsync(what: string, test: () => Promise<boolean>): Promise<void> {
  for (const end = Date.now() + limitMs; ; ) {
    if (await test()) return;
    if (Date.now() >= end) throw new StepFailure(`waited 60 s for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

/** Opens a menu of the menu bar with the mouse and picks the item that runs `command`. */
async function menu(top: string, command: string): Promise<void> {
  const want = translate(top);
  const bar = await until(`the menu "${want}"`, () =>
    Array.from(document.querySelectorAll<HTMLElement>(".menubar__item")).find((b) => (b.textContent ?? "").trim() === want),
  );
  const item = await until(`"${command}" in the menu "${want}"`, () => {
    const open = document.querySelector<HTMLButtonElement>(`.menu [data-command="${command}"]`);
    if (open) return open;
    if (bar.getAttribute("aria-expanded") !== "true") bar.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }));
    return null;
  });
  await until(`"${command}" enabled`, () => !item.disabled);
  click(item);
}

/** The open dialog (the topmost), whose title or label says `title`. */
function dialog(title: string): HTMLElement | null {
  const want = translate(title);
  const all = Array.from(document.querySelectorAll<HTMLElement>("[role=dialog]")).filter(visible);
  return (
    all.reverse().find((d) => {
      const labelled = d.getAttribute("aria-labelledby");
      const name = d.getAttribute("aria-label") ?? (labelled ? document.getElementById(labelled)?.textContent : null) ?? d.querySelector(".dlg__title")?.textContent ?? "";
      return name.trim().startsWith(want);
    }) ?? null
  );
}

/** A length in the words a person types: inches with their unit, whatever unit the window shows. */
const inches = (n: number) => `${n} in`;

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

/** A named check within a step, said in the log once it holds. */
async function check(name: string, run: () => Promise<void>): Promise<void> {
  await run();
  await say(`check ${name} done`);
}

async function homeAndNewTab(): Promise<void> {
  await check("b-shop", async () => {
    await until(`the shop's name "${config.shopName}"`, () => hasText(config.shopName));
  });
  // With no plotter set up yet, the program opens the cutting devices once at start; a person closes it to work first.
  const devices = await until("the start-up devices dialog (no plotter is set up yet)", () => dialog("Cutting devices"));
  click(await until("its Done button", () => devices.querySelector<HTMLElement>("[data-testid=devices-done]")));
  await until("the devices dialog closed", () => !dialog("Cutting devices"));
  const plus = await until("the new-tab button", () => control("New tab — choose a vehicle (Ctrl+O)"));
  click(plus);
  await until("a picker tab", () => hasText(translate("Choose a vehicle")));
  await shot("b");
}

/** The foot bar's size of the selection: "↔ <w> ↕ <h> <unit>" in either unit system. */
function footSize(widthIn: number, heightIn: number): boolean {
  const text = document.querySelector("[data-foot=size]")?.textContent ?? "";
  const metric = `↔ ${(widthIn * 25.4).toFixed(1)} ↕ ${(heightIn * 25.4).toFixed(1)}`;
  const imperial = `↔ ${widthIn.toFixed(2)} ↕ ${heightIn.toFixed(2)}`;
  return text.includes(metric) || text.includes(imperial);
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
    // Everything selected: the foot bar gives the size of the five together, as drawn in the file.
    await menu("Edit", "edit.selectAll");
    const [w, h] = config.drawnSizeIn;
    await until(`the foot bar's size of the five parts, ${w} × ${h} in`, () => footSize(w, h));
  });
}

async function blankAndNest(): Promise<void> {
  // Layout → Material Blanks…: a sheet 24 in across the roll and 48 in along it.
  await menu("Layout", "layout.blankSize");
  const blanks = await until("the Material Blanks dialog", () => dialog("Material Blanks"));
  type(await until("the blank's width field", () => blanks.querySelector<HTMLInputElement>(`input[aria-label="${translate("Width")}"]`)), inches(config.blankIn[0]));
  type(await until("the blank's height field", () => blanks.querySelector<HTMLInputElement>(`input[aria-label="${translate("Height")}"]`)), inches(config.blankIn[1]));
  click(await until("Apply", () => control("Apply", blanks)));
  await until("the Material Blanks dialog closed", () => !dialog("Material Blanks"));
  // Everything selected, then Layout → Auto Nest… and Nest.
  await menu("Edit", "edit.selectAll");
  await menu("Layout", "arrange.nesting");
  const panel = await until("the Auto Nest panel", () => dialog("Auto Nest"));
  await until("five parts selected", () => (panel.querySelector("[data-testid=nestp-selected]")?.textContent ?? "").includes(translate("{n} part(s) selected", { n: 5 })));
  click(await until("Nest", () => panel.querySelector<HTMLElement>("[data-testid=nestp-nest]")));
  const done = translate("Auto Nest — {n} part(s)", { n: 5 });
  await until(`the result "${done}"`, () => !dialog("Auto Nest") && hasText(done));
  // The five together as they now lie, for the reopened pattern to be compared with.
  await menu("Edit", "edit.selectAll");
  await say(`nested foot ${await until("the foot bar's size", () => document.querySelector("[data-foot=size]")?.textContent?.trim())}`);
  await shot("d");
}

async function machineAndCalibration(): Promise<void> {
  // Cut → Cutting Devices…, Add a plotter…, It is on the network…: the listener's address and port.
  await menu("Cut", "cut.devices");
  const devices = await until("the devices dialog", () => dialog("Cutting devices"));
  click(await until("Add a plotter…", () => devices.querySelector<HTMLButtonElement>("[data-testid=devices-add]:not([disabled])")));
  click(await until("It is on the network…", () => control("It is on the network…", devices)));
  type(await until("the address field", () => devices.querySelector<HTMLInputElement>("[data-testid=tcp-host]")), "127.0.0.1");
  type(await until("the port field", () => devices.querySelector<HTMLInputElement>("[data-testid=tcp-port]")), String(config.listenerPort));
  click(await until("Add it", () => devices.querySelector<HTMLButtonElement>("[data-testid=tcp-add]:not([disabled])")));
  const row = await until("the new machine's row", () => devices.querySelector<HTMLElement>("[data-testid=machine-row]"));
  await until("the standard HP-GL driver on it", () => (row.querySelector<HTMLSelectElement>("[data-testid=machine-driver]")?.value ?? row.textContent ?? "").includes("generic-hpgl") || (row.textContent ?? "").includes("Generic HP-GL"));
  // Calibrate: the figure is cut, then its measurements, as the figure is described, are saved.
  click(await until("Calibrate", () => row.querySelector<HTMLElement>("[data-testid=machine-calibrate]")));
  const calibrate = await until("the Calibrate dialog", () => document.querySelector<HTMLElement>(".calibrate, [data-testid=calibrate-send]")?.closest<HTMLElement>("[role=dialog]") ?? null);
  click(await until("Cut the figure", () => calibrate.querySelector<HTMLButtonElement>("[data-testid=calibrate-send]:not([disabled])")));
  type(await until("the along-the-roll measurement", () => calibrate.querySelector<HTMLInputElement>("[data-testid=calibrate-feed-in]")), inches(10));
  type(await until("the across-the-roll measurement", () => calibrate.querySelector<HTMLInputElement>("[data-testid=calibrate-across-in]")), inches(6));
  click(await until("Save these measurements", () => calibrate.querySelector<HTMLButtonElement>("[data-testid=calibrate-save]:not([disabled])")));
  click(await until("the calibration saved", () => calibrate.querySelector<HTMLElement>("[data-testid=calibrate-done]")));
  await until("the machine ready to cut", () =>
    (devices.querySelector("[data-testid=machine-status]")?.textContent ?? "").startsWith(translate("ready to cut")),
  );
  await say(`calibrated: ${devices.querySelector("[data-testid=machine-status]")?.textContent ?? ""}`);
  click(await until("Done", () => devices.querySelector<HTMLElement>("[data-testid=devices-done]")));
  await until("the devices dialog closed", () => !dialog("Cutting devices"));
}

async function plotTheJob(): Promise<void> {
  // Cut → Plot…: the parts on the blank, to the machine set up in step e.
  await menu("Cut", "cut.plot");
  const plot = await until("the plot dialog", () => dialog("Cutting"));
  await until("the job measured", () => plot.getAttribute("data-measured") === "true");
  click(await until("Cut the job", () => plot.querySelector<HTMLButtonElement>("[data-testid=plot-cut]:not([disabled])")));
  await until("the sent state", () => plot.querySelector("[data-testid=plot-problem]"));
  await shot(config.phase === "first" ? "f" : "o");
  click(await until("Close", () => plot.querySelector<HTMLButtonElement>("[data-testid=plot-close]:not([disabled])")));
  await until("the plot dialog closed", () => !dialog("Cutting"));
}

async function saveToLibrary(): Promise<void> {
  press(document.activeElement ?? document.body, "s", { ctrlKey: true });
  const save = await until("the Save As dialog", () => dialog("Save As — new shop pattern"));
  type(await until("the pattern's name", () => save.querySelector<HTMLInputElement>(".savedlg__field input")), config.patternName);
  click(await until("Create and save", () => control("Create and save", save)));
  const saved = translate("Saved as “{name}” — Ctrl+S now writes into it.", { name: config.patternName });
  await until(`the notice "${saved}"`, () => hasText(saved));
  await shot("g");
}

async function reopenFromLibrary(): Promise<void> {
  click(await until("the new-tab button", () => control("New tab — choose a vehicle (Ctrl+O)")));
  // The program may still be settling on Home after its start: back to the picker's tab while it is not shown.
  let lastTry = Date.now();
  const row = await until(`"${config.patternName}" in the picker`, () => {
    const found = Array.from(document.querySelectorAll<HTMLElement>(".docstack__pane:not([hidden]) tr.lib__row")).find((r) =>
      (r.textContent ?? "").includes(config.patternName),
    );
    if (!found && Date.now() - lastTry > 3000) {
      lastTry = Date.now();
      const picker = document.querySelector<HTMLElement>(".tab[data-kind='picker']");
      if (picker && picker.getAttribute("aria-selected") !== "true") click(picker);
    }
    return found;
  });
  click(await until("its Open button", () => row.querySelector<HTMLElement>(".lib__acts button")));
  await until("the reopened tab", () =>
    Array.from(document.querySelectorAll("[role=tab]")).find((t) => t.getAttribute("aria-selected") === "true" && (t.textContent ?? "").includes(config.patternName)),
  );
  // The document is drawn a moment after its tab appears: Select All again until the five are selected.
  const sizeOnFoot = () => document.querySelector("[data-foot=size]")?.textContent?.trim();
  for (const end = Date.now() + limitMs; !sizeOnFoot(); ) {
    if (Date.now() >= end) throw new StepFailure("waited 60 s for Select All to select the reopened parts");
    await menu("Edit", "edit.selectAll");
    await new Promise((r) => setTimeout(r, 500));
  }
  await shot(`reopened-${config.phase}`);
  // The saved file keeps a thousandth of an inch, so the last digit of a millimetre may differ;
  // the script compares the outlines themselves.
  await say(`reopened foot ${sizeOnFoot()} (nested: ${config.nestedFoot})`);
  // The plot dialog measures what it would cut; the script compares that with the first day's cut.
  await menu("Cut", "cut.plot");
  const plot = await until("the plot dialog", () => dialog("Cutting"));
  await until("the job measured", () => plot.getAttribute("data-measured") === "true");
  click(await until("Close", () => plot.querySelector<HTMLButtonElement>("[data-testid=plot-close]:not([disabled])")));
  await until("the plot dialog closed", () => !dialog("Cutting"));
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
  outbox: [
    ["g2", reopenFromLibrary],
    ["o", plotTheJob],
  ],
  drained: [["g2", reopenFromLibrary]],
};

async function run(): Promise<void> {
  window.addEventListener("error", (event) => void say(`page error: ${event.message}`));
  window.addEventListener("unhandledrejection", (event) => void say(`page error: unhandled ${String(event.reason)}`));
  await say(`start ${config.phase} on ${location.hash}`);
  for (const [letter, step] of journeys[config.phase]) {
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
