// Where each shipped font file and the licence text come from on the build
// machine: the Roboto files from Debian's fonts-roboto-unhinted, the others from
// pinned npm packages, the licence from Debian's common licences.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), "..");
const roboto = "/usr/share/fonts/truetype/roboto/unhinted";
const npmFont = (pkg, name) => join(uiRoot, "node_modules", "@expo-google-fonts", pkg, "400Regular", `${name}_400Regular.ttf`);

/** Shipped file name → the file it is copied from. */
export const fontSources = {
  "Roboto-Regular.ttf": `${roboto}/RobotoTTF/Roboto-Regular.ttf`,
  "Roboto-Bold.ttf": `${roboto}/RobotoTTF/Roboto-Bold.ttf`,
  "RobotoCondensed-Regular.ttf": `${roboto}/RobotoCondensed-Regular.ttf`,
  "RobotoCondensed-Bold.ttf": `${roboto}/RobotoCondensed-Bold.ttf`,
  "PermanentMarker-Regular.ttf": npmFont("permanent-marker", "PermanentMarker"),
  "LuckiestGuy-Regular.ttf": npmFont("luckiest-guy", "LuckiestGuy"),
  "Ultra-Regular.ttf": npmFont("ultra", "Ultra"),
  "SpecialElite-Regular.ttf": npmFont("special-elite", "SpecialElite"),
  "Yellowtail-Regular.ttf": npmFont("yellowtail", "Yellowtail"),
};

/** The Apache License 2.0 text that every shipped font is under. */
export const licenceSource = "/usr/share/common-licenses/Apache-2.0";
export const licenceFile = "Apache-2.0.txt";

/** The folder under Vite's public folder the fonts are served from (as /fonts/<file>). */
export const fontFolder = join(uiRoot, "public", "fonts");
