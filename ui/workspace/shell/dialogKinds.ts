// The kinds of the workspace's dialogs: the owner of a dialog registers its
// component under one of these, and commands open it by the same name.
export const dialogKinds = {
  customizeToolbar: "customizeToolbar",
  shortcuts: "shortcuts",
  autosave: "autosave",
  saveAs: "saveAs",
  materialBlanks: "materialBlanks",
  plot: "plot",
  devices: "devices",
  partColour: "partColour",
  support: "support",
  diagnostics: "diagnostics",
  about: "about",
  whatsNew: "whatsNew",
  photoFromPhone: "photoFromPhone",
  packages: "packages",
  quote: "quote",
  autoNest: "autoNest",
} as const;

export type DialogKind = (typeof dialogKinds)[keyof typeof dialogKinds];
