// The key ring the page and the program's worker share (platform/web/site/ring.js): presses
// come out in the order put in, whole, and a full ring refuses a press rather than overwrite
// one not yet taken.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import vm from "node:vm";
import { fileURLToPath } from "node:url";

const source = fs.readFileSync(fileURLToPath(new URL("../../platform/web/site/ring.js", import.meta.url)), "utf8");
const KeyRing = vm.runInNewContext(`${source}; KeyRing`, { SharedArrayBuffer, Int32Array, Uint16Array, Atomics, performance });

// The press a slot holds, read as page_bridge.cpp reads it.
function taken(ring) {
  const out = new Uint16Array(KeyRing.UNITS);
  const units = ring.take(out, 0);
  if (units <= 0) return units;
  const text = (at) => String.fromCharCode(...out.subarray(at + 1, at + 1 + out[at]));
  const key = text(1);
  return { modifiers: out[0], key, code: text(2 + out[1]) };
}

test("presses come out in their order, with their modifiers", () => {
  const ring = new KeyRing(KeyRing.buffer());
  assert.equal(ring.put("a", "KeyA", 0), true);
  assert.equal(ring.put("ArrowLeft", "ArrowLeft", 2), true);
  assert.deepEqual(taken(ring), { modifiers: 0, key: "a", code: "KeyA" });
  assert.deepEqual(taken(ring), { modifiers: 2, key: "ArrowLeft", code: "ArrowLeft" });
  assert.equal(taken(ring), 0);  // nothing waits, and a look that does not wait says so
});

test("a full ring refuses the press and keeps every press not yet taken", () => {
  const ring = new KeyRing(KeyRing.buffer());
  for (let i = 0; i < KeyRing.SLOTS; i++) assert.equal(ring.put(`k${i}`, "", 0), true, `press ${i}`);
  assert.equal(ring.put("lost", "", 0), false);
  assert.equal(taken(ring).key, "k0");
  assert.equal(ring.put("after", "", 0), true);  // a slot taken is room again
  for (let i = 1; i < KeyRing.SLOTS; i++) assert.equal(taken(ring).key, `k${i}`);
  assert.equal(taken(ring).key, "after");
  assert.equal(taken(ring), 0);
});

test("a stop request ends a wait, and is kept", () => {
  const ring = new KeyRing(KeyRing.buffer());
  ring.put("a", "KeyA", 0);
  ring.requestStop(15);
  assert.equal(ring.take(new Uint16Array(KeyRing.UNITS), -1), -1);
  assert.equal(ring.stopRequest(), 15);
});
