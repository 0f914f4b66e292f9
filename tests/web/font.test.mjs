// The page's font as the build made it: a glyph for every one of the 256 code page 437 bytes,
// each 8 x 16 pixels, in its place in the cell.
import { describe, it, before } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { site, mustExist } from "./lib/paths.mjs";

const FONT = path.join(site, "font", "cp437-8x16.bin");
let font;

// The rows of a glyph, top first, as strings of "#" and ".".
const rows = (byte) => Array.from(font.subarray(byte * 16, byte * 16 + 16),
  (bits) => [...Array(8)].map((_, x) => (bits & (0x80 >> x) ? "#" : ".")).join(""));
const ink = (byte) => rows(byte).join("").split("#").length - 1;

describe("the page's font", () => {
  before(() => {
    mustExist(FONT, "build the page (scripts/web.sh)");
    font = fs.readFileSync(FONT);
  });

  it("has 256 glyphs of 16 rows", () => {
    assert.equal(font.length, 256 * 16);
  });

  it("has a glyph for every byte: ink for all but the blanks, and no two alike", () => {
    const blanks = [0x00, 0x20, 0xff];
    const seen = new Map();
    for (let b = 0; b < 256; b++) {
      if (blanks.includes(b)) {
        assert.equal(ink(b), 0, `byte ${b.toString(16)} is blank`);
        continue;
      }
      assert.ok(ink(b) > 0, `byte ${b.toString(16)} has a glyph`);
      const drawn = rows(b).join("");
      assert.ok(!seen.has(drawn), `bytes ${seen.get(drawn)?.toString(16)} and ${b.toString(16)} look alike`);
      seen.set(drawn, b);
    }
  });

  it("draws the box and block glyphs edge to edge, so that lines join across cells", () => {
    const r = (byte) => rows(byte);
    // ─ and ═ reach both sides on the same rows; │ and ║ the top and the bottom.
    for (const byte of [0xc4, 0xcd]) {
      assert.ok(r(byte).some((line) => line === "########"), `byte ${byte.toString(16)} spans the cell`);
    }
    for (const byte of [0xb3, 0xba]) {
      assert.equal(r(byte)[0], r(byte)[15], `byte ${byte.toString(16)} runs top to bottom`);
      assert.ok(r(byte)[0].includes("#"));
    }
    // ┌ joins the line to its right and the one below.
    assert.ok(r(0xda)[15].includes("#") && r(0xda).some((line) => line.endsWith("#")));
    // █ is full; ▄ and ▀ are its halves; ▌ and ▐ too.
    assert.ok(r(0xdb).every((line) => line === "########"));
    assert.deepEqual(r(0xdc), [...Array(8).fill("........"), ...Array(8).fill("########")]);
    assert.deepEqual(r(0xdf), [...Array(8).fill("########"), ...Array(8).fill("........")]);
    assert.ok(r(0xdd).every((line) => line === "####...."));
    assert.ok(r(0xde).every((line) => line === "....####"));
    // The three shades grow darker.
    assert.ok(ink(0xb0) < ink(0xb1) && ink(0xb1) < ink(0xb2) && ink(0xb2) < 128);
  });

  it("sets letters on one baseline with room below for descenders", () => {
    const lowest = (byte) => 15 - [...rows(byte)].reverse().findIndex((line) => line.includes("#"));
    assert.equal(lowest("A".charCodeAt(0)), lowest("x".charCodeAt(0)));
    assert.equal(lowest("a".charCodeAt(0)), lowest(0x84));  // ä sits where a does
    assert.ok(lowest("g".charCodeAt(0)) > lowest("a".charCodeAt(0)));
    assert.ok(rows(0x84).slice(0, 8).join("").includes("#"), "the dots of ä are above the a");
  });
});
