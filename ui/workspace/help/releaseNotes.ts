// The release notes compiled into the program, and the choice of which of
// them to show by itself when the workspace starts after an update. The notes
// are written in Russian and shown as they are.
import { localStore } from "../../foundation/storage";

export interface ReleaseNote {
  /** Three whole numbers joined by points. */
  version: string;
  /** Year-month-day. */
  date: string;
  added: readonly string[];
  fixed: readonly string[];
}

/** Newest first. */
export const releaseNotes: readonly ReleaseNote[] = [
  {
    version: "1.0.76",
    date: "2026-11-24",
    added: [
      "Фото с телефона: снимки, сделанные на вкладке «Фото» телефона мастерской, открываются в редакторе и сразу ложатся под чертёж для обводки.",
      "Окно «Что нового» показывает изменения один раз после обновления.",
      "В окне «О программе» перечислены встроенные шрифты с их лицензиями и сведения об этом компьютере.",
    ],
    fixed: [
      "Обновление, которое устанавливается само, больше не начинается, пока открыто окно резки или окно устройств.",
      "Номер версии в окне «О программе» совпадает с номером установленной программы.",
    ],
  },
  {
    version: "1.0.75",
    date: "2026-11-21",
    added: [
      "Плоттер, подключённый по USB, находится и настраивается сам при запуске редактора.",
      "Часы компьютера, которые спешат или отстают больше чем на пять минут, отмечаются в нижней строке.",
    ],
    fixed: ["Размер выделения в нижней строке снова можно ввести с клавиатуры в миллиметрах."],
  },
  {
    version: "1.0.73",
    date: "2026-11-19",
    added: ["Полоса цветов под холстом: цвет линии или заливки выделенных деталей меняется одним щелчком."],
    fixed: [
      "Вкладки документов больше не теряют порядок после перетаскивания.",
      "Сохранение перед обновлением записывает все документы, у которых есть копия на сервере.",
    ],
  },
];

/** Local-storage key of the version whose notes the user last closed (plain text). */
export const whatsNewSeenKey = "zeft.whatsNew.seen";

/** At most this many releases are shown by themselves at once. */
export const whatsNewStartLimit = 5;

const versionPattern = /^(\d+)\.(\d+)\.(\d+)$/;

/** The three numbers of a version, or null for a text of any other form. */
export function parseVersion(text: string): [number, number, number] | null {
  const match = versionPattern.exec(text);
  if (!match) return null;
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

/**
 * Below zero when `a` is older than `b`, above zero when newer, zero when the
 * same. A text that is not a version is below every real version.
 */
export function compareVersions(a: string, b: string): number {
  const x = parseVersion(a);
  const y = parseVersion(b);
  if (x === null || y === null) return (x === null ? 0 : 1) - (y === null ? 0 : 1);
  for (let i = 0; i < 3; i++) {
    const d = x[i]! - y[i]!;
    if (d !== 0) return Math.sign(d);
  }
  return 0;
}

/** The stored seen version; null when none is stored or the storage cannot be read. */
export function readSeenVersion(): string | null {
  try {
    return localStore()?.getItem(whatsNewSeenKey) ?? null;
  } catch {
    return null;
  }
}

/** Records `version` as seen; a failing write is dropped. */
export function writeSeenVersion(version: string): void {
  try {
    localStore()?.setItem(whatsNewSeenKey, version);
  } catch {
    // The notes may show once more; nothing else is lost.
  }
}

export interface StartFacts {
  /** The running version. */
  running: string;
  /** The stored seen version, or null. */
  seen: string | null;
  /** Whether this computer already has a machine set up (an installation being updated). */
  hasMachine: boolean;
}

/** The releases to show by themselves at start, newest first. */
export function releasesForStart(facts: StartFacts, notes: readonly ReleaseNote[] = releaseNotes): ReleaseNote[] {
  const { running, seen, hasMachine } = facts;
  const known = notes
    .filter((n) => parseVersion(n.version) !== null && compareVersions(n.version, running) <= 0)
    .sort((a, b) => compareVersions(b.version, a.version));
  if (seen === null) return hasMachine ? known.filter((n) => compareVersions(n.version, running) === 0).slice(0, 1) : [];
  return known.filter((n) => compareVersions(n.version, seen) > 0).slice(0, whatsNewStartLimit);
}

/**
 * What the workspace shows by itself when it starts: nothing outside the
 * desktop shell; inside it the releases of `releasesForStart`, and when that
 * leaves none the running version is recorded as seen at once.
 */
export function whatsNewAtStart(options: { inShell: boolean; running: string; hasMachine: boolean }): ReleaseNote[] {
  if (!options.inShell) return [];
  const shown = releasesForStart({ running: options.running, seen: readSeenVersion(), hasMachine: options.hasMachine });
  if (shown.length === 0) writeSeenVersion(options.running);
  return shown;
}

/** "2026-11-24" as "24.11.2026"; any other text as it is. */
export function releaseDate(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  return match ? `${match[3]}.${match[2]}.${match[1]}` : date;
}
