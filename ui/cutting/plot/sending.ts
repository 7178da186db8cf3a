// The texts and small rules of a send from the Cutting dialog: the attempt's
// own idempotency key, the film booked, the repeat question, the progress note
// and the sentence of a send that failed.
import { translate } from "../../foundation/translate";
import type { PlotProgress } from "../bridge/types";
import { refusalText } from "../bridge/refusals";
import { plotErrorAdvice } from "../records/advice";
import { outboxId } from "../records/outbox";

export const repeatSentText = "This exact layout was already sent to the machine at {time}.";
export const repeatBookedText = "Cutting it again is a new job, and its film is booked again.";
export const notLoggedText = "The job could not be logged, so nothing was sent.";
export const nothingLeftText = "The drawing has nothing to cut any more.";
export const nothingSentText = "Nothing was sent — {why}";
export const notSentText = "The job was not sent — {why}";
export const knifeModeLead = "If you moved the knife from the plotter's panel, leave that mode with the panel's Enter or Origin key, then cut again. ";
export const queuedCloseTail = " The record will be sent when the connection is back.";
export const sendingText = "Sending to the plotter…";
export const sendingPctText = "Sending to the plotter… {pct} %";
export const stopHintText = "To stop it, use the plotter’s own PAUSE / STOP.";
export const sentText = "Sent to the plotter — {bytes} bytes in {seconds} s.";
/** The driver of the STM32 boards, whose panel has a knife-move mode that swallows jobs. */
export const stm32DriverId = "stm32-hpgl";

/** One send attempt's id: the time in milliseconds and six random base-36 characters. */
export function sendAttemptId(now: number = Date.now()): string {
  return outboxId(now);
}

/**
 * The cut record's idempotency key: the stream's SHA-256 and the attempt. A
 * repeated open of one attempt finds its record; a new cut of the same stream
 * is a new record, with its film booked again.
 */
export function cutRecordKey(sha256: string, attemptId: string): string {
  return `${sha256}:${attemptId}`;
}

/** Film yards of a feed in inches, to 3 decimals. */
export function feedYards(feedIn: number): number {
  return Math.round((feedIn / 36) * 1000) / 1000;
}

/** Hours and minutes of a time, local, two digits each. */
export function clockTime(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

/** The note while sending: the share sent once the total is known. */
export function sendingNote(progress: Pick<PlotProgress, "sent" | "total"> | null): string {
  if (progress === null || !(progress.total > 0)) return translate(sendingText);
  const pct = Math.min(100, Math.round((progress.sent / progress.total) * 100));
  return translate(sendingPctText, { pct });
}

/**
 * The sentence of a failed send: the advice for its code, else its message;
 * the knife-mode hint first for an STM32 board without advice, and the queued
 * record's promise last.
 */
export function failedSendText(code: string, message: string, driverId: string | null, closeQueued: boolean): string {
  const advice = plotErrorAdvice(code, message);
  let why = advice ?? refusalText({ message });
  if (advice === null && driverId === stm32DriverId) why = translate(knifeModeLead) + why;
  if (closeQueued) why += translate(queuedCloseTail);
  return translate(notSentText, { why });
}

/**
 * The error notices of failed sends, by machine: a later send of that machine
 * that succeeds takes them away, so that an old failure is not left on screen
 * (and over the next dialog) after the plotter has cut again.
 */
const failedSendNotices = new Map<string, number[]>();

export function rememberFailedSendNotice(machineId: string, noticeId: number): void {
  failedSendNotices.set(machineId, [...(failedSendNotices.get(machineId) ?? []), noticeId]);
}

export function clearFailedSendNotices(machineId: string, dismiss: (noticeId: number) => void): void {
  for (const id of failedSendNotices.get(machineId) ?? []) dismiss(id);
  failedSendNotices.delete(machineId);
}
