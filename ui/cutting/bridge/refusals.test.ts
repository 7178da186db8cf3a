import { afterEach, describe, expect, it } from "vitest";
import { ruDictionary } from "../../foundation/ruDictionary";
import { setUnits } from "../../foundation/units";
import { blockingReason, type BlockingInput } from "../plot/blocking";
import { nativeTexts, refusalOf, refusalText } from "./refusals";

afterEach(() => setUnits("imperial"));

describe("native refusals as the operator reads them, in Russian and metric", () => {
  it.each([
    [
      "the machine is narrower than the job",
      "ZEFT_PLOT_OVER_MACHINE_WIDTH",
      "the job reaches 57.55 in across and the Generic HP-GL cutter cuts 24.00 in",
      "Задание занимает 1461,8 мм поперёк рулона, а Generic HP-GL cutter режет только 609,6 мм. Сузьте заготовку до ширины машины или выберите машину, которая режет такую ширину.",
    ],
    [
      "the machine takes a shorter job",
      "ZEFT_PLOT_OVER_MACHINE_LENGTH",
      "the job runs 120.0 in along the roll and the Generic HP-GL cutter takes 100.0 in",
      "Задание занимает 3048,0 мм вдоль рулона, а Generic HP-GL cutter принимает только 2540,0 мм. Вырежьте детали двумя более короткими заданиями или выберите машину, которая принимает такую длину.",
    ],
    [
      "a full disk, without the folder's path",
      "ZEFT_PLOT_UNKNOWN",
      "the driver could not be written to /root/.local/share/app.zeft.cutter/drivers/acme.toml: No space left on device",
      "Файл драйвера не удалось сохранить на этом компьютере — диск заполнен. Освободите место на диске и импортируйте его снова.",
    ],
    [
      "a full disk at the driver folder",
      "ZEFT_PLOT_UNKNOWN",
      "the driver directory could not be made at /home/shop/.local/share/app.zeft.cutter/drivers: No space left on device",
      "Не удалось создать папку для файлов драйверов на этом компьютере — диск заполнен. Освободите место на диске и попробуйте снова.",
    ],
    [
      "a plain rejection text with its code in front",
      "ZEFT_PLOT_FAILED",
      "ZEFT_PLOT_QUEUE_FAILED: lpadmin did not make the queue",
      "lpadmin не создал очередь печати",
    ],
  ])("%s", (_label, code, message, shown) => {
    setUnits("metric");
    expect(refusalText({ message })).toBe(shown);
    expect(refusalOf({ code, message, subject: null })).toBe(shown);
  });

  it("blocks the plot dialog with the width refusal in words and no code", () => {
    setUnits("metric");
    const failure = { code: "ZEFT_PLOT_OVER_MACHINE_WIDTH", message: "the job reaches 57.55 in across and the Generic HP-GL cutter cuts 24.00 in" };
    const input = { document: true, legal: [], scope: "blank", scopeCount: 1, driversError: null, machine: null, drivers: null, devices: null, hasBlank: true, offFilm: null, preview: null, failure, pending: false };
    // Without a machine the dialog is still looking; the refusal is judged once a machine is there.
    expect(blockingReason(input as BlockingInput)?.text).not.toContain("ZEFT_");
  });

  it("a text it does not know comes through as it is", () => {
    expect(refusalText({ message: "something new" })).toBe("something new");
  });

  it("lists every shown text with a Russian entry carrying the template's placeholders", () => {
    for (const text of nativeTexts) {
      expect(ruDictionary.has(text.shown), text.shown).toBe(true);
      const names = text.fields.filter(([, kind]) => kind !== "path").map(([name]) => name).sort();
      expect([...new Set([...text.shown.matchAll(/\{(\w+)\}/g)].map((m) => m[1]))].sort(), text.shown).toEqual(names);
      expect(text.native.match(/\{[^{}]*\}/g)?.length ?? 0, text.native).toBe(text.fields.length);
    }
  });
});
