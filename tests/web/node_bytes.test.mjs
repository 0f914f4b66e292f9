// The web build against the native program, byte for byte: the process tests' piped cases (the
// same answers, lists and file names, a clock frozen at one time of day) run through both, in
// directories made alike, and everything each leaves is compared: standard output and error,
// the exit code, every file below the start-up directory, and a directory beside it that no
// run may touch.
import { describe, it, before } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { checkPrograms, run, snapshot, temporaryDirectory } from "./lib/programs.mjs";
import { shippedLists } from "./lib/paths.mjs";

const LISTS = ["kuka", "tekee", "kohde", "milloin", "missa"];

// Lists of two items each, as the process tests make them.
function smallLists(run) {
  fs.mkdirSync(path.join(run, "kamat"));
  for (const list of LISTS) fs.writeFileSync(path.join(run, "kamat", `${list}.dat`), `${list} 1\r\n${list} 2\r\n`);
}

function theShippedLists(run) {
  fs.cpSync(shippedLists, path.join(run, "kamat"), { recursive: true });
}

// Small lists with one of them replaced by `bytes` (a Buffer, or null for no file at all).
function listsWith(name, bytes) {
  return (run) => {
    smallLists(run);
    const file = path.join(run, "kamat", `${name}.dat`);
    fs.rmSync(file);
    if (bytes === "directory") fs.mkdirSync(file);
    else if (bytes !== null) fs.writeFileSync(file, bytes);
  };
}

function items(n) {
  return Buffer.from(Array.from({ length: n }, (_, i) => `sana${i}\r\n`).join(""), "latin1");
}

// A fixed sequence of bytes that looks random (a linear congruential generator).
function noise(length, seed) {
  const bytes = Buffer.alloc(length);
  let state = seed;
  for (let i = 0; i < length; i++) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

// Small lists and `then(run, beside)`: links and files made in the start-up directory, which
// may lead to the directory beside it.
function withLinks(then) {
  return (run, beside) => {
    smallLists(run);
    then(run, beside);
  };
}

const ANSWERS = "out.txt\n10\n\n";

const cases = [
  // The dialogue.
  { name: "a whole dialogue, answers ending in LF", input: ANSWERS },
  { name: "a whole dialogue, answers ending in CR LF", input: "out.txt\r\n10\r\n" },
  { name: "a refused count is asked again", input: "out.txt\n12x\n10\nk" },
  { name: "input ending before the answers", input: "out.txt" },
  { name: "input ending at the key wait", input: "out.txt\n10\n" },
  { name: "no input at all", input: "" },
  { name: "a name of 300 characters keeps its first 255", input: `${"a".repeat(300)}\n1\n\n` },
  { name: "an answer line of a megabyte", input: `${"b".repeat(1 << 20)}.txt\n1\n\n` },
  { name: "1,000 sentences from the shipped lists", setup: theShippedLists, input: "lauseet.txt\n1000\n\n" },
  { name: "standard output that refuses the screen text", input: ANSWERS, output: "/dev/full" },
  // Counts in every form the number text reads.
  ...["2.5", "0", "-4", "1e2", "&H1F", "&O17", "1D1", " 7 ", "9.99999999999999999e1", "1.5E+1",
    "3%", "4!", "5#", "2&", "7.5%", "1e40", "&HFFFFF", "12,5", ".5", "-0", "1e-40", "  "].map((count) => ({
    name: `the count ${JSON.stringify(count)}`, input: `out.txt\n${count}\n3\n\n`,
  })),
  // The command line and the batch mode.
  { name: "--help", args: ["--help"], input: "" },
  { name: "--version", args: ["--version"], input: "" },
  { name: "an unknown argument", args: ["--kohina"], input: "" },
  { name: "a batch of 1,000 sentences to standard output", setup: theShippedLists, args: ["-n", "1000", "--seed", "12345"], input: "" },
  { name: "a batch to a file", setup: theShippedLists, args: ["-n", "100", "-o", "erä.txt", "--seed", "1"], input: "" },
  { name: "a batch from lists elsewhere", setup: (r, b) => smallLists(b), args: ["-n", "5", "--lists", "../beside/kamat"], input: "" },
  { name: "the dialogue seeded", args: ["--seed", "86399.99"], input: ANSWERS },
  // Entries with control bytes: the batch text gives each as its glyph, one line a sentence;
  // the file keeps the bytes.
  { name: "a batch of entries with escapes, a bell, DEL and a quoted line end", setup: listsWith("kuka", Buffer.from('Evil\x1b[?25l\x1b]2;x\x07\x7f\r\n"A\r\nB"\r\n', "latin1")), args: ["-n", "20", "--seed", "7"], input: "" },
  { name: "a batch file of entries with control bytes", setup: listsWith("kuka", Buffer.from('Evil\x1b[?25l\x07\r\n"A\r\nB"\r\n', "latin1")), args: ["-n", "20", "--seed", "7", "-o", "c.txt"], input: "" },
  // Loading.
  ...LISTS.map((list) => ({ name: `${list}.dat missing`, setup: listsWith(list, null), input: ANSWERS })),
  // The native program looks for lists installed beside it too; nothing is installed beside the
  // web program, so its line names only the start-up directory's kamat/.
  { name: "no kamat directory", setup: () => {}, input: ANSWERS,
    nativeError: (text) => text.replace(/ or \/[^ ]*\/ \(/, " (") },
  { name: "a list that is a directory", setup: listsWith("kohde", "directory"), input: ANSWERS },
  { name: "an empty list", setup: listsWith("tekee", Buffer.alloc(0)), input: ANSWERS },
  { name: "a list of 601 items", setup: listsWith("kuka", items(601)), input: ANSWERS },
  { name: "a list of 602 items", setup: listsWith("kuka", items(602)), input: ANSWERS },
  { name: "a list with an unclosed quote", setup: listsWith("missa", Buffer.from('"auki\r\nx\r\n', "latin1")), input: ANSWERS },
  { name: "a list with a line of 100,000 bytes", setup: listsWith("milloin", Buffer.from("x".repeat(100_000) + "\r\n")), input: ANSWERS },
  { name: "a list with commas, quotes, NUL and Ctrl-Z", setup: listsWith("kohde", Buffer.from('a,b\r\n"c,d"\r\ne\0f\r\ng\x1ah\r\n', "latin1")), input: ANSWERS },
  ...[1, 2, 3].map((seed) => ({ name: `a list of random bytes (${seed})`, setup: listsWith("tekee", noise(4000, seed)), input: ANSWERS })),
  // Output names.
  { name: "a name longer than 8.3", input: "pitkanimi.teksti\n2\n\n" },
  { name: "a name in a directory that does not exist", input: "puuttuu\\out.txt\n2\n\n" },
  { name: "a name in a directory that does", setup: (r) => { smallLists(r); fs.mkdirSync(path.join(r, "sub")); }, input: "sub/out.txt\n2\n\n" },
  { name: "a name that is a directory", input: "kamat\n2\n\n" },
  { name: "a name above the start-up directory", input: "..\\out.txt\n2\n\n" },
  { name: "a name with a drive", input: "c:\\out.txt\n2\n\n" },
  { name: "a device name", input: "nul\n2\n\n" },
  { name: "a name with a blank", input: "a b.txt\n2\n\n" },
  { name: "a code page 437 name", input: Buffer.from("p\x84\x84.txt\n2\n\n", "latin1") },
  { name: "a refused name with control bytes in it", input: Buffer.from("puuttuu\\a\x01\x1b[2J.txt\n2\n\n", "latin1") },
  { name: "an existing file is replaced", setup: (r) => { smallLists(r); fs.writeFileSync(path.join(r, "out.txt"), "x".repeat(5000)); }, input: ANSWERS },
  { name: "an existing file in other letters is matched", setup: (r) => { smallLists(r); fs.writeFileSync(path.join(r, "OUT.TXT"), "vanha"); }, input: ANSWERS },
  { name: "the output names a list", input: "kamat\\kuka.dat\n2\n\n" },
  { name: "the output names a list by a name 8.3 cuts to it", input: "kamat\\kuka.datxyz\n2\n\n" },
  { name: "the output names the file standard output goes to", input: "o.txt\n2\n\n",
    output: (start) => path.join(start, "o.txt") },
  { name: "the output has another name outside", setup: withLinks((r, b) => { fs.linkSync(path.join(b, "decoy.txt"), path.join(r, "out.txt")); }), input: ANSWERS },
  // Links: followed while they stay inside, refused where they lead out or to nothing.
  { name: "a link to a file inside", setup: withLinks((r) => { fs.writeFileSync(path.join(r, "real.txt"), "old"); fs.symlinkSync("real.txt", path.join(r, "out.txt")); }), input: ANSWERS },
  { name: "a link spelt absolute to a file inside", setup: withLinks((r) => { fs.symlinkSync(path.join(r, "kohde.txt"), path.join(r, "out.txt")); }), input: ANSWERS },
  { name: "a link to a file outside", setup: withLinks((r) => { fs.symlinkSync("../beside/decoy.txt", path.join(r, "out.txt")); }), input: ANSWERS },
  { name: "a link spelt absolute to a file outside", setup: withLinks((r, b) => { fs.symlinkSync(path.join(b, "decoy.txt"), path.join(r, "out.txt")); }), input: ANSWERS },
  { name: "a link to nothing", setup: withLinks((r) => { fs.symlinkSync("nowhere.txt", path.join(r, "out.txt")); }), input: ANSWERS },
  { name: "a directory link to outside", setup: withLinks((r) => { fs.symlinkSync("../beside", path.join(r, "sub")); }), input: "sub\\decoy.txt\n2\n\n" },
  { name: "a directory link inside", setup: withLinks((r) => { fs.mkdirSync(path.join(r, "real")); fs.symlinkSync("real", path.join(r, "sub")); }), input: "sub\\out.txt\n2\n\n" },
  { name: "a link that climbs out and back", setup: withLinks((r) => { fs.symlinkSync(`../${path.basename(r)}/back.txt`, path.join(r, "out.txt")); }), input: ANSWERS },
  { name: "a loop of links", setup: withLinks((r) => { fs.symlinkSync("b.txt", path.join(r, "out.txt")); fs.symlinkSync("out.txt", path.join(r, "b.txt")); }), input: ANSWERS },
  { name: "a link to an open file of the system's", setup: withLinks((r) => { fs.symlinkSync("/proc/self/fd/1", path.join(r, "out.txt")); }), input: ANSWERS },
  { name: "lists read through a link from outside", setup: (r, b) => { smallLists(b); fs.symlinkSync("../beside/kamat", path.join(r, "kamat")); }, input: ANSWERS },
];

describe("the Node build beside the native program", () => {
  before(checkPrograms);

  for (const c of cases) {
    it(c.name, () => {
      const made = {};
      for (const program of ["native", "node"]) {
        const base = temporaryDirectory(program);
        const start = path.join(base, "run");
        const beside = path.join(base, "beside");
        fs.mkdirSync(start);
        fs.mkdirSync(beside);
        fs.writeFileSync(path.join(beside, "decoy.txt"), "decoy");
        (c.setup ?? smallLists)(start, beside);
        const output = typeof c.output === "function" ? c.output(start) : c.output;
        const result = run(program, start, c.input, output, c.args);
        made[program] = { ...result, files: snapshot(start), beside: snapshot(beside), base };
      }
      const { native, node } = made;
      try {
        assert.equal(node.out.toString("latin1"), native.out.toString("latin1"), "standard output");
        assert.equal(node.err.toString(), (c.nativeError ?? ((t) => t))(native.err.toString()), "standard error");
        assert.equal(node.code, native.code, "exit code");
        // Absolute links name their own directory: compared as spelt from there.
        const relative = (files, base) => JSON.parse(JSON.stringify(files).replaceAll(base, "BASE"));
        assert.deepEqual(relative(node.files, node.base), relative(native.files, native.base), "files");
        assert.deepEqual(node.beside, native.beside, "the directory beside");
        assert.equal(native.beside["decoy.txt"], "decoy");
      } finally {
        for (const m of [native, node]) fs.rmSync(m.base, { recursive: true, force: true });
      }
    });
  }
});
