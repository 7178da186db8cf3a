// Pattern artwork for the preview: each picture is fetched once per path and
// kept for the page's life as an object URL.
import { serviceClient } from "../../service/client";

const pictures = new Map<string, Promise<string>>();

function typeOf(path: string): string {
  const ext = path.toLowerCase().split(".").pop();
  if (ext === "jpg" || ext === "jpeg") return "image/jpeg";
  if (ext === "webp") return "image/webp";
  if (ext === "svg") return "image/svg+xml";
  return "image/png";
}

async function fetchPicture(path: string): Promise<string> {
  const client = serviceClient();
  if (!client) throw new Error("no pattern server");
  const bytes = await client.files.patternImage(path);
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type: typeOf(path) }));
}

/** The object URL of the picture at this path; a failure is kept too, so it is not asked again. */
export function artworkUrl(path: string): Promise<string> {
  let picture = pictures.get(path);
  if (!picture) {
    picture = fetchPicture(path);
    picture.catch(() => undefined);
    pictures.set(path, picture);
  }
  return picture;
}

/** Tests: forget every fetched picture. */
export function forgetArtworkForTests(): void {
  pictures.clear();
}
