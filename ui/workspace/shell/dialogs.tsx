// The workspace's dialogs by kind. A feature registers its dialog component
// once; anything opens it with `openDialog(kind, props)`, and `DialogHost`
// (mounted by the editor shell) renders every open one with an `onClose`.
import { Fragment, createElement, type ComponentType, type ReactElement } from "react";
import { create } from "zustand";
import { workspaceStore } from "./workspaceStore";

/** What every hosted dialog receives besides the props it was opened with. */
export interface HostedDialogProps {
  onClose(): void;
  /** The dialog's id in the workspace store. */
  dialogId: number;
}

type AnyDialog = ComponentType<any>;

interface DialogRegistry {
  kinds: Readonly<Record<string, AnyDialog>>;
}

export const dialogRegistry = create<DialogRegistry>()(() => ({ kinds: {} }));

/**
 * Registers the component behind a dialog kind; answers a function that takes
 * it away again (only while it is still the registered one).
 */
export function registerDialog<P extends object>(kind: string, component: ComponentType<P & HostedDialogProps>): () => void {
  dialogRegistry.setState({ kinds: { ...dialogRegistry.getState().kinds, [kind]: component } });
  return () => {
    const kinds = { ...dialogRegistry.getState().kinds };
    if (kinds[kind] !== component) return;
    delete kinds[kind];
    dialogRegistry.setState({ kinds });
  };
}

export function isDialogRegistered(kind: string): boolean {
  return kind in dialogRegistry.getState().kinds;
}

/** Renders every open dialog whose kind is registered, oldest first. */
export function DialogHost(): ReactElement {
  const dialogs = workspaceStore((s) => s.dialogs);
  const kinds = dialogRegistry((s) => s.kinds);
  return createElement(
    Fragment,
    null,
    dialogs.map((d) => {
      const component = kinds[d.kind];
      if (!component) return null;
      return createElement(component, {
        key: d.id,
        ...d.props,
        dialogId: d.id,
        onClose: () => workspaceStore.getState().closeDialog(d.id),
      });
    }),
  );
}
