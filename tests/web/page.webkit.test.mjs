// The page in WebKitGTK's MiniBrowser (lib/webkit.mjs), which has no Origin Private File System
// for the page: the program's files are kept in the worker's memory. The start-up screen, a
// typed run of 1,000 sentences whose download (read through its link: WebDriver has no
// downloads) is the native program's file, a refused name, and, without shared memory (WebKit
// leaves it off unless told), the page saying what it lacks.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startServer } from "./lib/server.mjs";
import { site, mustExist } from "./lib/paths.mjs";
import { checkPrograms, frozenTime } from "./lib/programs.mjs";
import { nativeFile } from "./lib/page_rig.mjs";
import { WebKit, ENTER } from "./lib/webkit.mjs";
import { GOOD, REFUSED, writeTexts, nativeLists, nativeFileWith } from "./lib/own_texts.mjs";

const TIME = frozenTime.split(" ")[1];

let server;
let webkit;
before(async () => {
  mustExist(path.join(site, "quillborrow.wasm"), "build the page (scripts/web.sh)");
  checkPrograms();
  server = await startServer({});
  webkit = await WebKit.start();
});
after(async () => {
  await webkit?.stop();
  await server?.close();
});

// A browser of its own for each test, at the first question.
async function withWebKit(query, test) {
  await webkit.open();
  try {
    await webkit.go(`${server.url}/${query}`);
    await webkit.waitFor("() => window.quillborrow?.state.timings.firstPrompt", { what: "the first question" });
    await test();
  } finally {
    await webkit.close();
  }
}

const row = (r) => webkit.evaluate("(r) => window.quillborrow.rowText(r)", r);
const pageState = () => webkit.evaluate("() => window.quillborrow.state");
const waitForRow = (text) => webkit.waitFor(`(text) => {
  for (let r = 0; r < window.quillborrow.size().rows; r++) if (window.quillborrow.rowText(r).includes(text)) return true;
  return false;
}`, { what: `a row with "${text}"` }, text);

describe("the page in WebKitGTK", () => {
  it("starts with the title bar and the loading rows, and keeps its files in memory", async () => {
    await withWebKit("", async () => {
      assert.match(await row(0), /^ Quillborrow 2000 - satunnaisten lauseiden generaattori {10,}$/);
      assert.deepEqual(await webkit.evaluate("() => window.quillborrow.cell(0, 1)"), { character: 0x51, attribute: 0x4f });
      assert.match(await row(7), /KUKA\.DAT\.\.\. OK\. +\(found 302 words\)/);
      assert.equal((await row(16)).trimEnd(), "Tiedosto, johon lauseet tallennetaan:");
      assert.deepEqual(await webkit.evaluate("() => window.quillborrow.cursor()"), { row: 16, column: 38, shape: 1 });
      assert.equal((await pageState()).inMemory, true);
    });
  });

  it("takes a typed run of 1,000 sentences and offers the native program's file", async () => {
    await withWebKit(`?time=${TIME}.00`, async () => {
      await webkit.type("#typing", `out.txt${ENTER}`);
      await waitForRow("OUT.TXT");
      await webkit.type("#typing", `1000${ENTER}`);
      await waitForRow("Paina nappia");
      await webkit.waitFor(`() => document.querySelector('#downloads a[download="out.txt"]')`, { what: "the download link" });
      const base64 = await webkit.evaluateAsync(`async () => {
        const bytes = new Uint8Array(await (await fetch(document.querySelector('#downloads a[download="out.txt"]').href)).arrayBuffer());
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      }`);
      assert.deepEqual(Buffer.from(base64, "base64"), nativeFile("out.txt\n1000\n\n", "out.txt"));
      await webkit.type("#typing", "x");
      await webkit.waitFor("() => window.quillborrow.state.phase === 'ended'", { what: "the end" });
      assert.equal((await pageState()).exitCode, 0);
    });
  });

  // (The run-time error unwinds as a C++ exception through the error trap's nested handlers,
  // which WebKitGTK 2.50 let escape as clang optimised them: platform/web/web.cmake.)
  it("refuses a name whose directory is missing with the failure said under the screen", async () => {
    await withWebKit("", async () => {
      await webkit.type("#typing", `puuttuu\\out.txt${ENTER}5${ENTER}`);
      await webkit.waitFor("() => window.quillborrow.state.phase === 'ended'", { what: "the end" });
      const s = await pageState();
      assert.equal(s.exitCode, 1, JSON.stringify(s));
      assert.deepEqual(s.diagnostics, ["quillborrow: puuttuu/out.txt: No such file or directory (Path not found, error 76)"]);
      assert.match(await webkit.evaluate("() => document.getElementById('status').textContent"), /ended after a failure/);
    });
  });
  it("makes UTF-8 texts into lists as --make-lists does, refusing what no list holds, and runs with them", async () => {
    await withWebKit(`?time=${TIME}.00`, async () => {
      const refused = nativeLists(REFUSED);
      assert.equal(refused.code, 1);
      const refusedFiles = writeTexts(REFUSED);
      // WebDriver picks several files for an input by their paths, one a line.
      await webkit.type("#lists", refusedFiles.join("\n"));
      await webkit.waitFor("() => window.quillborrow.state.listRefusals.length > 0", { what: "the refusals" });
      const s = await pageState();
      assert.deepEqual(s.listRefusals, refused.lines);
      assert.equal(s.lists, null);

      const made = nativeLists(GOOD);
      assert.equal(made.code, 0, made.lines.join("\n"));
      const goodFiles = writeTexts(GOOD);
      await webkit.type("#lists", goodFiles.join("\n"));
      await webkit.waitFor("() => window.quillborrow.state.lists?.length === 5", { what: "the lists made" });
      const pageLists = await webkit.evaluate(`() => Object.fromEntries(window.quillborrow.state.lists.map(
        (l) => [l.name, Array.from(l.bytes)]))`);
      assert.deepEqual(Object.keys(pageLists).sort(), Object.keys(made.lists).sort());
      for (const [name, bytes] of Object.entries(made.lists)) assert.deepEqual(Buffer.from(pageLists[name]), bytes, name);

      await webkit.evaluate("() => window.quillborrow.stop()");
      await webkit.waitFor("() => window.quillborrow.state.phase === 'ended'", { what: "the end of the first run" });
      await webkit.evaluate("() => window.quillborrow.runAgain()");
      await webkit.waitFor("() => window.quillborrow.state.runs === 2 && window.quillborrow.state.timings.firstPrompt",
        { what: "the second run's first question" });
      assert.match(await row(7), /KUKA\.DAT\.\.\. OK\. +\(found 2 words\)/);
      await webkit.type("#typing", `omat.txt${ENTER}`);
      await waitForRow("OMAT.TXT");
      await webkit.type("#typing", `40${ENTER}`);
      await waitForRow("Paina nappia");
      await webkit.waitFor(`() => document.querySelector('#downloads a[download="omat.txt"]')`, { what: "the download link" });
      const base64 = await webkit.evaluateAsync(`async () => {
        const bytes = new Uint8Array(await (await fetch(document.querySelector('#downloads a[download="omat.txt"]').href)).arrayBuffer());
        return btoa(String.fromCharCode(...bytes));
      }`);
      assert.deepEqual(Buffer.from(base64, "base64"), nativeFileWith(made.lists, "omat.txt\n40\n\n", "omat.txt"));
      for (const f of [...refusedFiles, ...goodFiles]) fs.rmSync(path.dirname(f), { recursive: true, force: true });
    });
  });
});

describe("the page in WebKitGTK without shared memory", () => {
  let bare;
  before(async () => {
    bare = await WebKit.start({ sharedMemory: false });
  });
  after(async () => {
    await bare?.stop();
  });

  it("says that the browser lacks SharedArrayBuffer and runs nothing", async () => {
    await bare.open();
    try {
      await bare.go(`${server.url}/`);
      await bare.waitFor("() => window.quillborrow?.state.phase === 'unavailable'", { what: "the page giving up" });
      const status = await bare.evaluate("() => document.getElementById('status').textContent");
      assert.match(status, /^This browser cannot run the program here: it lacks SharedArrayBuffer/);
      assert.equal((await bare.evaluate("() => window.quillborrow.state")).runs, 0);
    } finally {
      await bare.close();
    }
  });
});
