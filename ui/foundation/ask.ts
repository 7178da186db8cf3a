// Questions: one modal question at a time. A newer question cancels the pending
// one, so no caller waits for ever.
import { create } from "zustand";

export interface Question {
  /** The question, already translated by the caller. */
  text: string;
  /** The OK button's label, already translated by the caller. */
  ok: string;
  danger?: boolean;
  /** Present only for a prompt: the initial text of its input. */
  input?: string;
}

export type Answer = boolean | string | null;

export interface PendingQuestion extends Question {
  /** Completes the asker's wait. */
  resolve(answer: Answer): void;
}

interface AskState {
  pending: PendingQuestion | null;
  answer(value: Answer): void;
}

export const askStore = create<AskState>()((set, get) => ({
  pending: null,
  answer(value) {
    const pending = get().pending;
    if (!pending) return;
    set({ pending: null });
    pending.resolve(value);
  },
}));

/** The answer that cancels a question: no for a confirmation, none for a prompt. */
export function cancelAnswer(question: Question): Answer {
  return question.input === undefined ? false : null;
}

export function askQuestion(question: Question): Promise<Answer> {
  const previous = askStore.getState().pending;
  if (previous) askStore.getState().answer(cancelAnswer(previous));
  return new Promise<Answer>((resolve) => {
    askStore.setState({ pending: { ...question, resolve } });
  });
}

/** Yes only when OK was pressed. */
export async function confirmAsk(text: string, okLabel: string, options: { danger?: boolean } = {}): Promise<boolean> {
  const question: Question = { text, ok: okLabel };
  if (options.danger !== undefined) question.danger = options.danger;
  return (await askQuestion(question)) === true;
}

/** The text as typed (callers trim it), or null when cancelled. */
export async function promptAsk(text: string, okLabel: string, initial: string): Promise<string | null> {
  const answer = await askQuestion({ text, ok: okLabel, input: initial });
  return typeof answer === "string" ? answer : null;
}
