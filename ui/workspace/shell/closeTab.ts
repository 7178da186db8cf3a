// Closing a tab from its "×": through the unsaved-changes question.
export { closeTab } from "../saving/closing";
