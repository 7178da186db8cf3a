// What autosave keeps between rounds: the tabs being saved right now, and
// whether the last round failed (a successful Save clears it too).
export const autosaveFlags = {
  inProgress: new Set<string>(),
  failed: false,
};
