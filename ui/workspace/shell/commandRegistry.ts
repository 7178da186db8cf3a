// Command rows added by the features that own them (saving, closing, import,
// About, Packages and so on). The dispatcher looks here before its own tables.

export type CommandRun = () => unknown | Promise<unknown>;

export interface CommandRowOptions {
  /**
   * The row acts on the active document: without a current engine the
   * dispatcher answers "<label> — no document open." instead of running it.
   */
  needsDocument?: boolean;
}

interface CommandRow {
  run: CommandRun;
  needsDocument: boolean;
}

const rows = new Map<string, CommandRow>();

/**
 * Registers what command `id` does; answers a function that removes the row
 * again (only while it is still the registered one).
 */
export function registerCommand(id: string, run: CommandRun, options: CommandRowOptions = {}): () => void {
  const row: CommandRow = { run, needsDocument: options.needsDocument ?? false };
  rows.set(id, row);
  return () => {
    if (rows.get(id) === row) rows.delete(id);
  };
}

export function registeredCommand(id: string): CommandRow | undefined {
  return rows.get(id);
}

export function isCommandRegistered(id: string): boolean {
  return rows.has(id);
}
