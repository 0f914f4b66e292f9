// The ring of key presses that the page (which writes them) and the program's worker (which
// reads them, waiting with Atomics.wait) share in a SharedArrayBuffer, and the page's stop
// request beside it. A classic script, so that both the page and the worker can load it.
//
// The buffer: four counters (presses written, presses read, the stop request: a signal's
// number, and the number of frames the page has drawn), then SLOTS slots of UNITS 16-bit units, each a press as page_bridge.cpp reads it:
// the modifiers, then the key's value and the physical key, each as its length and its units.
"use strict";

class KeyRing {
  static SLOTS = 64;
  static UNITS = 40;
  static TEXT = 18;  // units of a key's value or name at most (the longest PC key's is 10)
  static HEADER = 16;

  static buffer() {
    return new SharedArrayBuffer(KeyRing.HEADER + KeyRing.SLOTS * KeyRing.UNITS * 2);
  }

  constructor(buffer) {
    this.counters = new Int32Array(buffer, 0, 4);
    this.units = new Uint16Array(buffer, KeyRing.HEADER);
  }

  // The page's side. False when the ring is full (the press is lost, as on a PC whose keyboard
  // buffer is full).
  put(key, code, modifiers) {
    const written = Atomics.load(this.counters, 0);
    if (written - Atomics.load(this.counters, 1) >= KeyRing.SLOTS) return false;
    let at = (written % KeyRing.SLOTS) * KeyRing.UNITS;
    this.units.fill(0, at, at + KeyRing.UNITS);
    this.units[at++] = modifiers;
    for (const text of [key, code]) {
      const length = Math.min(text.length, KeyRing.TEXT);
      this.units[at++] = length;
      for (let i = 0; i < length; i++) this.units[at++] = text.charCodeAt(i);
    }
    Atomics.store(this.counters, 0, written + 1);
    Atomics.notify(this.counters, 0);
    return true;
  }

  // The page's side, at each of its frames: the program's frames are paced by them.
  frameDrawn() {
    Atomics.add(this.counters, 3, 1);
  }

  framesDrawn() {
    return Atomics.load(this.counters, 3);
  }

  requestStop(signal) {
    Atomics.store(this.counters, 2, signal);
    Atomics.notify(this.counters, 0);
  }

  // The worker's side: copies the next press into `out` (its units), waiting for one up to
  // `timeoutMs` (-1: as long as it takes). The number of units, 0 when none came, -1 when a
  // stop request is pending.
  take(out, timeoutMs) {
    // (A look that does not wait reads no clock: the line editor makes one for every key.)
    let deadline = -1;
    for (;;) {
      if (Atomics.load(this.counters, 2) !== 0) return -1;
      const written = Atomics.load(this.counters, 0);
      const read = Atomics.load(this.counters, 1);
      if (written !== read) {
        const at = (read % KeyRing.SLOTS) * KeyRing.UNITS;
        const length = Math.min(KeyRing.UNITS, out.length);
        out.set(this.units.subarray(at, at + length));
        Atomics.store(this.counters, 1, read + 1);
        return length;
      }
      if (timeoutMs === 0) return 0;
      if (timeoutMs < 0) {
        Atomics.wait(this.counters, 0, written);
        continue;
      }
      const now = performance.now();
      if (deadline < 0) deadline = now + timeoutMs;
      else if (now >= deadline) return 0;
      Atomics.wait(this.counters, 0, written, deadline - now);
    }
  }

  stopRequest() {
    return Atomics.load(this.counters, 2);
  }
}
