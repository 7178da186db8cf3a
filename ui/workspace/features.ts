// Every feature module that registers command rows or dialogs with the
// workspace at load. The editor shell imports this file once; each feature
// adds its own line.
import "./shell/builtinDialogs";
import "./saving/register";
import "../shop/quote/quoteCommands";
import "./import/importCommand";
import "../shop/home/shellPart";
import "./saving/registerSaving";
import "./help/helpFeature";
import "./shell/bars";
