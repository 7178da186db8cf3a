// A page script for the desktop test of a real send (never shipped): bundled on
// its own and injected into the program's page, it proves the standard HP-GL
// driver on the test's loopback listener (cuts the calibration figure there and
// applies its exact measurements), previews a job of 16 to 24 KiB, sends it to
// the listener while following the progress events, then sends to a closed
// port, and reports each step through the log, where the test reads it.
//
// The test puts `zeftProbeConfig = {port, closedPort}` in front of the bundle.
import { log } from "../../foundation/log";
import { onPlotProgress, plotApplyCalibration, plotCalibrate, plotPreview, plotSend } from "../bridge/commands";
import type { Contour, DeviceSummary, PlotJob, PlotProgress } from "../bridge/types";

declare const zeftProbeConfig: { port: number; closedPort: number };

const minBytes = 16 * 1024;
const maxBytes = 24 * 1024;

function squares(count: number): Contour[] {
  const out: Contour[] = [];
  for (let i = 0; i < count; i++) {
    const x = 0.5 + (i % 20) * 1.1;
    const y = 0.5 + Math.floor(i / 20) * 1.1;
    out.push({
      id: `sq${i}`,
      colour: "#000000",
      closed: true,
      points: [
        [x, y],
        [x + 0.75, y],
        [x + 0.75, y + 0.75],
        [x, y + 0.75],
      ],
    });
  }
  return out;
}

function jobOf(count: number): PlotJob {
  const contours = squares(count);
  const xs = contours.flatMap((c) => c.points.map((p) => p[0]));
  const ys = contours.flatMap((c) => c.points.map((p) => p[1]));
  return {
    driver_id: "generic-hpgl",
    driver_revision: 1,
    settings: {
      copies: 1,
      multi_cut: 1,
      sort: "database",
      start_point: "current",
      mirror: false,
      axis_swap: false,
      cut_by_colour: false,
    },
    blank: { width_in: 24, height_in: 24, at_y_in: 0 },
    contours,
    witness: { width_in: Math.max(...xs) - Math.min(...xs), height_in: Math.max(...ys) - Math.min(...ys) },
    tolerance_in: 0.005,
  };
}

function tcp(port: number): DeviceSummary {
  return { id: `tcp:127.0.0.1:${port}`, label: `127.0.0.1:${port}`, kind: "tcp", duplex: true, host: "127.0.0.1", port, detail: null };
}

function failureFields(thrown: unknown): Record<string, unknown> {
  const e = thrown as { name?: unknown; code?: unknown; message?: unknown };
  return { name: e?.name ?? null, code: e?.code ?? null, message: e?.message ?? String(thrown) };
}

async function run(): Promise<void> {
  // A fresh computer's standard driver takes only the calibration figure.
  await plotCalibrate("generic-hpgl", { width_in: 18, height_in: 24, at_y_in: 0 }, tcp(zeftProbeConfig.port));
  await plotApplyCalibration({
    schema: 1,
    driver_id: "generic-hpgl",
    driver_revision: 1,
    measured_feed_in: 10,
    measured_across_in: 6,
    notch_feed_end: false,
    notch_across_far: false,
  });
  log.info("probe calibrated");

  // Size the job from a first preview: the stream grows by about the same for each square.
  const probeCount = 60;
  const first = await plotPreview(jobOf(probeCount));
  const perSquare = first.bytesLen / probeCount;
  const count = Math.max(1, Math.round((minBytes + maxBytes) / 2 / perSquare));
  const job = jobOf(count);
  const preview = await plotPreview(job);
  log.info("probe preview", { bytes: preview.bytesLen, sha256: preview.sha256, squares: count });

  const progress: PlotProgress[] = [];
  const stop = onPlotProgress((p) => progress.push(p));
  try {
    const sent = await plotSend(job, tcp(zeftProbeConfig.port), preview.sha256);
    log.info("probe sent", { bytesWritten: sent.bytesWritten, delivery: sent.delivery });
  } catch (thrown) {
    log.info("probe send failed", failureFields(thrown));
  }
  // Events may still be on their way to the page when the reply arrives: the probe waits
  // for the end to be reported twice, as the send reports it, and logs whatever came after
  // at most 30 s otherwise, for the test to say what it saw.
  const end = Date.now() + 30_000;
  while (progress.filter((p) => p.sent === p.total).length < 2 && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 20));
  stop();
  log.info("probe progress", { events: progress });

  try {
    await plotSend(job, tcp(zeftProbeConfig.closedPort), preview.sha256);
    log.info("probe closed port answered");
  } catch (thrown) {
    log.info("probe closed port", failureFields(thrown));
  }
  log.info("probe done");
}

run().catch((thrown) => log.error("probe stopped", failureFields(thrown)));
