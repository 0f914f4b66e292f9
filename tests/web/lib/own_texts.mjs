// Texts of one's own for the page's list picker, in UTF-8 with commas, ä and ö, and what the
// native program makes of them with --make-lists: the lines it says on standard error and the
// lists it writes, which the page must say and make alike.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { run, temporaryDirectory } from "./programs.mjs";

export const LISTS = ["kuka", "tekee", "kohde", "milloin", "missa"];

// Five texts that make lists: LF and CR LF line ends, a last line without one, a byte order mark.
export const GOOD = {
  kuka: "Äiti\nIsä, setä\n",
  tekee: "syö\r\njuo, laulaa\r\n",
  kohde: "\ufeffvoita, leipää\nöljyä",
  milloin: "aamulla\nillalla, yöllä\n",
  missa: "kotona\nkaupassa\n",
};

// The same with what no list holds: an empty line (tekee.txt, line 2) and a euro sign
// (missa.txt, line 2, column 10).
export const REFUSED = { ...GOOD, tekee: "syö\r\n\r\njuo\r\n", missa: "kotona\nkaupassa €\n" };

// The texts as files kuka.txt ... missa.txt in a new directory: their paths.
export function writeTexts(texts, label = "texts") {
  const directory = temporaryDirectory(label);
  return LISTS.map((list) => {
    const file = path.join(directory, `${list}.txt`);
    fs.writeFileSync(file, texts[list]);
    return file;
  });
}

// The native program's --make-lists on the texts: { code, lines: its standard error's lines,
// lists: { "kuka.dat": Buffer, ... } (none when it refused) }.
export function nativeLists(texts) {
  const directory = temporaryDirectory("native-lists");
  try {
    fs.mkdirSync(path.join(directory, "kamat"));
    for (const list of LISTS) fs.writeFileSync(path.join(directory, "kamat", `${list}.txt`), texts[list]);
    const result = run("native", directory, "", undefined, ["--make-lists", "kamat"]);
    const lists = {};
    for (const list of LISTS) {
      const file = path.join(directory, "kamat", `${list}.dat`);
      if (fs.existsSync(file)) lists[`${list}.dat`] = fs.readFileSync(file);
    }
    return { code: result.code, lines: result.err.toString("utf8").split("\n").filter((line) => line), lists };
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
  }
}

// The native program's file `name` for `answers`, with `lists` ({ "kuka.dat": bytes, ... }) as
// its kamat/.
export function nativeFileWith(lists, answers, name) {
  const directory = temporaryDirectory("native-own");
  try {
    fs.mkdirSync(path.join(directory, "kamat"));
    for (const [list, bytes] of Object.entries(lists)) fs.writeFileSync(path.join(directory, "kamat", list), bytes);
    const result = run("native", directory, answers);
    assert.equal(result.code, 0, result.err.toString());
    return fs.readFileSync(path.join(directory, name));
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
  }
}
