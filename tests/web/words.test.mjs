// The page's own words in each of its languages (platform/web/site/words.js): every language's
// table has the keys of the English one, each a text where the English is a text and a
// function giving a text where the English is one, and the browser's languages choose the
// table, English where none of them has one.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { Buffer } from "node:buffer";
import fs from "node:fs";
import path from "node:path";
import { repository } from "./lib/paths.mjs";

const source = fs.readFileSync(path.join(repository, "platform/web/site/words.js"), "utf8");
const words = await import(`data:text/javascript;base64,${Buffer.from(source).toString("base64")}`);

// Arguments of the kind each function of the tables takes.
const argumentsOf = {
  pasteRefused: ["x"], pasteCut: [1234], exitCode: [1], couldNotRun: ["x"], pageFailed: ["x"],
  cannotRun: [["WebAssembly", "Atomics"]], notKeptWhole: ["A.TXT", "x"], download: ["A.TXT", 5120],
  typedAs: ["a.txt"], inMemory: [268435456], sentencesWritten: [1], listsMine: [["kuka.dat"]],
};

function sameShape(table, english, where) {
  assert.deepEqual(Object.keys(table).sort(), Object.keys(english).sort(), `the keys of ${where}`);
  for (const key of Object.keys(english)) {
    const at = `${where}.${key}`;
    if (typeof english[key] === "function") {
      assert.equal(typeof table[key], "function", at);
      const text = table[key](...(argumentsOf[key] || []));
      assert.equal(typeof text, "string", at);
      assert.ok(text.length > 0, at);
    } else if (typeof english[key] === "object") {
      sameShape(table[key], english[key], at);
    } else {
      assert.equal(typeof table[key], "string", at);
      assert.ok(table[key].length > 0, at);
    }
  }
}

describe("the page's words", () => {
  it("has every key of the English table in every language", () => {
    assert.deepEqual(Object.keys(words.TABLES).sort(), ["en", "fi"]);
    for (const [language, table] of Object.entries(words.TABLES)) sameShape(table, words.TABLES.en, language);
    assert.equal(words.TABLES.fi.sentencesWritten(1), "1 lause kirjoitettu.");
    assert.equal(words.TABLES.fi.exits[130], "Ohjelma pysäytettiin Ctrl-Breakillä.");
  });

  it("takes the first of the browser's languages that has a table", () => {
    const cases = [
      [["fi-FI", "en"], "fi"],
      [["fi"], "fi"],
      [["FI-fi"], "fi"],
      [["sv-FI", "fi"], "fi"],
      [["en-GB", "fi"], "en"],
      [["de"], "en"],
      [[], "en"],
      [undefined, "en"],
    ];
    for (const [preferred, language] of cases) {
      assert.equal(words.chooseLanguage(preferred), language, JSON.stringify(preferred));
    }
    // The words are the table of the language chosen (Node's own languages, where it has any).
    assert.equal(words.WORDS, words.TABLES[words.LANGUAGE]);
  });
});
