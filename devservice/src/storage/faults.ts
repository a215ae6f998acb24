// Planned failures for tests of the client's retry path: the next n upload requests get the
// given status (or a dropped connection) and store nothing.

export type Fault = number | 'reset';

export class FaultQueue {
  private planned: Fault[] = [];

  /** Makes the next `count` PUTs answer `fault` instead of being applied. */
  next(count: number, fault: Fault): void {
    if (!Number.isInteger(count) || count < 0) throw new RangeError('The fault count must be a whole number of requests.');
    if (fault !== 'reset' && !(Number.isInteger(fault) && fault >= 200 && fault <= 599)) {
      throw new RangeError('A fault is an HTTP status from 200 to 599 or "reset".');
    }
    for (let i = 0; i < count; i += 1) this.planned.push(fault);
  }

  take(): Fault | undefined {
    return this.planned.shift();
  }

  clear(): void {
    this.planned = [];
  }

  get pending(): number {
    return this.planned.length;
  }
}
