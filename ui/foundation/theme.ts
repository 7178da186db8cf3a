// The theme: dark, light or following the operating system. The resolved theme
// reaches the style sheet only as `data-theme` on the root element.
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "./storage";

export type ThemeId = "dark" | "light" | "system";
export type Resolved = "dark" | "light";
/** How the editor draws cut lines on the light ground: all black, or in the file's colours. */
export type Ink = "black" | "file";

export const themeStorageKey = "zeft.theme.v1";
export const lightSchemeQuery = "(prefers-color-scheme: light)";

export const themeChoices: ReadonlyArray<{ id: ThemeId; label: string }> = [
  { id: "dark", label: "Dark" },
  { id: "light", label: "Light" },
  { id: "system", label: "Match System" },
];

function isThemeId(value: unknown): value is ThemeId {
  return themeChoices.some((c) => c.id === value);
}

function lightQuery(): MediaQueryList | null {
  try {
    return typeof window !== "undefined" && typeof window.matchMedia === "function"
      ? window.matchMedia(lightSchemeQuery)
      : null;
  } catch {
    return null;
  }
}

export function resolveTheme(theme: ThemeId): Resolved {
  if (theme !== "system") return theme;
  return lightQuery()?.matches === true ? "light" : "dark";
}

function applyTheme(resolved: Resolved): void {
  if (typeof document !== "undefined" && document.documentElement) {
    document.documentElement.setAttribute("data-theme", resolved);
  }
}

interface ThemeState {
  theme: ThemeId;
  ink: Ink;
  resolved: Resolved;
  setTheme(id: unknown): void;
  setInk(ink: unknown): void;
  cycleTheme(): void;
}

function loadTheme(): { theme: ThemeId; ink: Ink } {
  const stored = readStoredObject(themeStorageKey);
  const theme = isThemeId(stored?.theme) ? stored.theme : "system";
  const ink = stored?.ink === "file" || stored?.ink === "black" ? stored.ink : "black";
  return { theme, ink };
}

const initial = loadTheme();
const initialResolved = resolveTheme(initial.theme);
applyTheme(initialResolved);

export const themeStore = create<ThemeState>()((set, get) => ({
  ...initial,
  resolved: initialResolved,
  setTheme(id) {
    if (!isThemeId(id)) return;
    const resolved = resolveTheme(id);
    writeStoredObject(themeStorageKey, { theme: id, ink: get().ink });
    applyTheme(resolved);
    set({ theme: id, resolved });
  },
  setInk(ink) {
    if (ink !== "file" && ink !== "black") return;
    writeStoredObject(themeStorageKey, { theme: get().theme, ink });
    set({ ink });
  },
  cycleTheme() {
    const i = themeChoices.findIndex((c) => c.id === get().theme);
    const next = themeChoices[(i + 1) % themeChoices.length];
    if (next) get().setTheme(next.id);
  },
}));

// Follow the operating system while the theme is "system"; made once, never removed.
{
  const query = lightQuery();
  const onChange = () => {
    const { theme, resolved } = themeStore.getState();
    if (theme !== "system") return;
    const next = resolveTheme("system");
    if (next === resolved) return;
    applyTheme(next);
    themeStore.setState({ resolved: next });
  };
  if (query) {
    if (typeof query.addEventListener === "function") query.addEventListener("change", onChange);
    else if (typeof query.addListener === "function") query.addListener(onChange);
  }
}
