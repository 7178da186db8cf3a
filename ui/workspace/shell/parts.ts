// The modules that fill the shell's slots: each registers its parts with
// `registerShellPart` when it is loaded. One import line per module.
import "../help/helpFeature";
import "./bars";
export {};
