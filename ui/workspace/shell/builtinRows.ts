// The dialogs the workspace itself hosts, registered at load.
export {};
