// Whether the program has already opened the plotter set-up by itself on this
// computer: the editor offers it once per computer.
import { localStore } from "../storage";

export const plotterPromptKey = "zeft.plotterPrompt.v1";

export const plotterPromptFlag = {
  /** True once offered; also true when the storage cannot be read, so such a computer is never prompted. */
  offered(): boolean {
    try {
      const storage = localStore();
      if (storage === null) return true;
      return storage.getItem(plotterPromptKey) === "1";
    } catch {
      return true;
    }
  },
  /** Records that the set-up has been offered; a failing write is ignored. */
  markOffered(): void {
    try {
      localStore()?.setItem(plotterPromptKey, "1");
    } catch {
      // Offered again next time, at worst.
    }
  },
};
