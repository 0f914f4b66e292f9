// The parts of the page that need no browser, run by Node on the page's own files: what the
// live region says of a run's frames (speech.js), the screen's scale for a room (screen.js) and
// the keys that typed text becomes (typing.js).
import { describe, it, before } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { repository } from "./lib/paths.mjs";

// A module of the page as the browser loads it (the page's modules import nothing, so each can
// be loaded alone; the page's files are scripts of the browser's, not of Node's package).
async function pageModule(name) {
  const source = fs.readFileSync(path.join(repository, "platform/web/site", name), "utf8");
  return import(`data:text/javascript;base64,${Buffer.from(source).toString("base64")}`);
}

let speech;
let screen;
let typing;
let words;
before(async () => {
  speech = await pageModule("speech.js");
  screen = await pageModule("screen.js");
  typing = await pageModule("typing.js");
  words = await pageModule("words.js");
});

// A text screen as the program's is: `rows` rows of text and attributes, lines printed at the
// cursor's row and scrolled up from the bottom, and the frames an announcer sees of it.
class FakeScreen {
  constructor(announcer, rows = 50) {
    this.announcer = announcer;
    this.text = new Array(rows).fill("");
    this.attributes = new Array(rows).fill(7);
    this.row = 0;
    this.sentences = 0;
    this.cursor = { row: 0, column: 0, visible: false };
  }
  print(line, attribute = 7) {
    if (this.row === this.text.length) {
      this.text.shift();
      this.attributes.shift();
      this.text.push("");
      this.attributes.push(7);
      this.row--;
    }
    this.text[this.row] = line;
    this.attributes[this.row] = attribute;
    this.row++;
  }
  sentence(n) {
    this.print(`Lause ${n} kuvaa jotakin`, 0x0b);
    this.sentences++;
  }
  // A question with its cursor after it, and the typing of `typed` (without a frame of its own
  // when `ahead`: the keys came before the question was shown).
  ask(question, typed, { ahead = false } = {}) {
    this.print(question);
    this.cursor = { row: this.row - 1, column: question.length + 1, visible: true };
    if (!ahead) this.show();
    this.text[this.row - 1] = `${question} ${typed}`;
    this.cursor.column += typed.length;
    this.show();
    this.announcer.enter();
    this.cursor = { ...this.cursor, visible: false };
  }
  show() {
    this.announcer.frame({
      rows: this.text.slice(), attributes: this.attributes.slice(), cursor: { ...this.cursor },
      sentences: this.sentences, sentenceAttribute: 0x0b,
    });
  }
}

function announced() {
  const said = [];
  const answers = [];
  const announcer = new speech.Announcer({
    say: (text, own) => said.push(own ? `[${text}]` : text), words: words.WORDS,
    onAnswer: (typed) => answers.push(typed),
  });
  return { announcer, said, answers, screen: new FakeScreen(announcer) };
}

describe("what the live region says", () => {
  it("finds the rows that are new, whatever the screen scrolled by", () => {
    const cases = [
      { what: "nothing changed", before: ["a", "b", ""], now: ["a", "b", ""], shift: 0, rows: [] },
      { what: "a row added below", before: ["a", "", ""], now: ["a", "b", ""], shift: 0, rows: [1] },
      { what: "a row changed in place", before: ["a", "b", "c"], now: ["a", "x", "c"], shift: 0, rows: [1] },
      { what: "scrolled by one", before: ["a", "b", "c"], now: ["b", "c", "d"], shift: 1, rows: [2] },
      { what: "scrolled by two", before: ["a", "b", "c", "d"], now: ["c", "d", "e", "f"], shift: 2, rows: [2, 3] },
      { what: "everything scrolled away", before: ["a", "b", "c"], now: ["x", "y", "z"], shift: 0, rows: [0, 1, 2] },
      { what: "blank rows are never new", before: ["a", "b", "c"], now: ["", "", "d"], shift: 0, rows: [2] },
    ];
    for (const c of cases) {
      assert.deepEqual(speech.newRows(c.before, c.now), { shift: c.shift, rows: c.rows }, c.what);
    }
  });

  it("says the rows as they appear, each question once and each answer as typed when it is taken", () => {
    const { said, answers, screen: s } = announced();
    s.print("Quillborrow 2000 - Loading...");
    s.print("KUKA.DAT... OK.");
    s.show();
    s.ask("Tiedosto:", "sentences");
    s.print("SENTENCES");
    s.ask("Lauseita (kpl):", "12x", { ahead: true });
    s.print("Redo from start");
    s.ask("Lauseita (kpl):", "3");
    s.print("3 kappaletta");
    s.show();
    assert.deepEqual(said, ["Quillborrow 2000 - Loading...", "KUKA.DAT... OK.", "Tiedosto:", "sentences",
      "SENTENCES", "Lauseita (kpl): 12x", "Redo from start", "Lauseita (kpl):", "3", "3 kappaletta"]);
    // (A question shown only after its answer was typed ahead is said with it, its answer empty.)
    assert.deepEqual(answers, ["sentences", "", "3"]);
  });

  it("says the first sentences of a stream and then how many were written, not every one", () => {
    const { announcer, said, screen: s } = announced();
    s.print("Now generating....");
    s.show();
    const total = 16_777_215;
    const frames = 3000;
    // Frames of a few sentences first, then of thousands, of which only the last rows are ever
    // on the screen.
    const upTo = (f) => (f === 0 ? 2 : f === 1 ? 12 : Math.round((f * total) / (frames - 1)));
    for (let f = 0; f < frames; f++) {
      const from = Math.max(s.sentences, upTo(f) - 60);
      s.sentences = from;
      for (let n = from; n < upTo(f); n++) s.sentence(n);
      if (f === frames - 1) {
        s.print("");
        s.print("Kaikki lauseet generoitu valmiiksi ! Paina nappia");
      }
      s.show();
    }
    assert.equal(s.sentences, total);
    announcer.end();
    assert.deepEqual(said, ["Now generating....", ...[0, 1, 2, 3].map((n) => `Lause ${n} kuvaa jotakin`),
      "[16,777,215 sentences written.]", "Kaikki lauseet generoitu valmiiksi ! Paina nappia"]);
  });

  it("says how many were written when a stream ends between frames, and when the program is stopped", () => {
    const cases = [
      { what: "the key wait in a frame of its own", stop: false,
        expected: ["Lause 0 kuvaa jotakin", "Lause 1 kuvaa jotakin", "[2 sentences written.]", "Paina nappia"] },
      { what: "stopped in the middle", stop: true,
        expected: ["Lause 0 kuvaa jotakin", "Lause 1 kuvaa jotakin", "[2 sentences written.]"] },
    ];
    for (const c of cases) {
      const { announcer, said, screen: s } = announced();
      s.sentence(0);
      s.sentence(1);
      s.show();
      if (c.stop) announcer.end();
      else {
        s.print("Paina nappia");
        s.show();
      }
      assert.deepEqual(said, c.expected, c.what);
    }
    assert.equal(words.WORDS.sentencesWritten(1), "1 sentence written.");
  });
});

describe("the screen's scale", () => {
  it("is the largest that fits, by whole device pixels where little is lost, smooth below", () => {
    const cases = [
      { what: "exactly 1:1", room: [640, 800], ratio: 1, scale: 1, crisp: true },
      { what: "a large window: whole pixels", room: [1500, 1700], ratio: 1, scale: 2, crisp: true },
      { what: "a little more than 1:1 stays 1:1", room: [700, 900], ratio: 1, scale: 1, crisp: true },
      { what: "far from a whole pixel: smooth", room: [1000, 1100], ratio: 1, scale: 1.375, crisp: false },
      { what: "a laptop's window, below 1:1", room: [1340, 487], ratio: 1, scale: 487 / 800, crisp: false },
      { what: "a phone in portrait", room: [350, 600], ratio: 3, scale: 350 / 640, crisp: false },
      { what: "high density, whole device pixels", room: [700, 900], ratio: 2, scale: 1, crisp: true },
      { what: "no room", room: [0, 0], ratio: 1, scale: 0, crisp: false },
    ];
    for (const c of cases) {
      const fit = screen.fitScale(c.room[0], c.room[1], c.ratio);
      assert.ok(Math.abs(fit.scale - c.scale) < 1e-9, `${c.what}: ${fit.scale}`);
      assert.equal(fit.crisp, c.crisp, c.what);
      assert.ok(fit.scale * 640 <= c.room[0] + 1e-9 && fit.scale * 800 <= c.room[1] + 1e-9, `${c.what}: it fits`);
    }
  });
});

describe("typed text", () => {
  it("becomes one key a character, a line end Enter and a tab Tab", () => {
    const text = typing.MODIFIERS.text;
    assert.deepEqual(typing.keysOfText("a\r\nb\rc\nä\t\u{1F600}"), [
      { key: "a", code: "", modifiers: text },
      { key: "Enter", code: "Enter", modifiers: 0 },
      { key: "b", code: "", modifiers: text },
      { key: "Enter", code: "Enter", modifiers: 0 },
      { key: "c", code: "", modifiers: text },
      { key: "Enter", code: "Enter", modifiers: 0 },
      { key: "ä", code: "", modifiers: text },
      { key: "Tab", code: "Tab", modifiers: 0 },
      { key: "\u{1F600}", code: "", modifiers: text },
    ]);
  });

  it("knows the page's own keys: the way out of the screen and the paste", () => {
    const key = (key, code, mods = {}) => ({ key, code, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods });
    const cases = [
      { event: key(".", "Period", { ctrlKey: true }), wayOut: true, paste: false },
      { event: key(":", "Period", { ctrlKey: true, shiftKey: true }), wayOut: true, paste: false },
      { event: key(".", "Period"), wayOut: false, paste: false },
      { event: key(".", "Period", { ctrlKey: true, altKey: true }), wayOut: false, paste: false },
      { event: key("v", "KeyV", { ctrlKey: true }), wayOut: false, paste: true },
      { event: key("V", "KeyV", { ctrlKey: true, shiftKey: true }), wayOut: false, paste: true },
      { event: key("Insert", "Insert", { shiftKey: true }), wayOut: false, paste: true },
      { event: key("Insert", "Insert"), wayOut: false, paste: false },
      { event: key("Insert", "Insert", { ctrlKey: true }), wayOut: false, paste: false },
      { event: key("v", "KeyV", { ctrlKey: true, altKey: true }), wayOut: false, paste: false },
    ];
    for (const c of cases) {
      assert.equal(typing.isWayOut(c.event), c.wayOut, `way out: ${JSON.stringify(c.event)}`);
      assert.equal(typing.isPaste(c.event), c.paste, `paste: ${JSON.stringify(c.event)}`);
    }
  });
});
