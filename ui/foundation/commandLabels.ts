// Menu labels of the editor's command ids. The menu model fills the map once at
// load; notices word a command by its label, or by its id when none is known.

export const commandLabels = new Map<string, string>();

/** A menu label as the map keeps it: without trailing full stops or ellipses. */
export function plainLabel(label: string): string {
  return label.replace(/[.…]+$/, "");
}

/** Records a label unless the command already has one: the first label met wins. */
export function registerCommandLabel(id: string, label: string): void {
  if (!commandLabels.has(id)) commandLabels.set(id, plainLabel(label));
}

export function commandLabel(id: string): string {
  return commandLabels.get(id) ?? id;
}
