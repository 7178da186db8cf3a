// File → Place Photo for Tracing and Remove Photo.
export async function placePhotoForTracing(): Promise<void> {}
export function removeTracePhoto(): void {}
