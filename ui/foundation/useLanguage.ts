import { useSyncExternalStore } from "react";
import { currentLanguage, subscribeLanguage, type Language } from "./translate";

/** Binds a component to the interface language; called first by every screen, dialog and panel. */
export function useLanguage(): Language {
  return useSyncExternalStore(subscribeLanguage, currentLanguage, currentLanguage);
}
