// The stand-in's clock: the real time shifted by the test clock's offset. Token
// times, their expiry check and SQL standin_now() all read it.
export class Clock {
  offsetSeconds = 0;

  nowMs(): number {
    return Date.now() + this.offsetSeconds * 1000;
  }

  nowSeconds(): number {
    return Math.floor(this.nowMs() / 1000);
  }

  now(): Date {
    return new Date(this.nowMs());
  }
}
