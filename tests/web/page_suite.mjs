// The page in a real browser, served on 127.0.0.1, run in each engine by its own test file
// (page.chromium.test.mjs, page.firefox.test.mjs): what the screen shows (the cells the page
// holds and the pixels of its canvas), the dialogue typed as key events, the file as the user
// downloads it against the native program's file for the same clock and answers, the end, a
// refused name, a full storage quota, the key bar, copying text, lists of the user's own, and
// the page served without the cross-origin isolation headers.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { spawn, execFileSync } from "node:child_process";
import { startServer } from "./lib/server.mjs";
import { launchBrowser } from "./lib/browser.mjs";
import { site, repository, mustExist } from "./lib/paths.mjs";
import { checkPrograms, temporaryDirectory, frozenTime } from "./lib/programs.mjs";
import * as rig from "./lib/page_rig.mjs";
import { GOOD, REFUSED, writeTexts, nativeLists, nativeFileWith } from "./lib/own_texts.mjs";

const TIME = frozenTime.split(" ")[1];  // the page takes the time of day the native run reads
const { row, cell, state, waitFor, waitForRow, screenText, pixel, download, typeAnswer, nativeFile } = rig;

export function pageTests(engine) {
let server;
let browser;

before(async () => {
  mustExist(path.join(site, "quillborrow.wasm"), "build the page (scripts/web.sh)");
  checkPrograms();
  server = await startServer({});
  browser = await launchBrowser(engine);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const withPage = (options, test) => rig.withPage(browser, { url: server.url, ...options }, test);

describe(`the page in ${engine}`, () => {
  it("starts with the title bar, white on red, in the cells and on the canvas", async () => {
    await withPage({}, async (p) => {
      const { page } = p;
      assert.match(await row(page, 0), /^ Quillborrow 2000 - satunnaisten lauseiden generaattori {10,}$/);
      assert.deepEqual(await page.evaluate(() => window.quillborrow.size()), { columns: 80, rows: 50 });
      assert.deepEqual(await cell(page, 0, 1), { character: "Q".charCodeAt(0), attribute: 0x4f });
      // The red of the bar behind the glyphs, and the white of a glyph's ink ("Q" at its left edge).
      assert.deepEqual(await pixel(page, 0, 79, 3, 8), [0xaa, 0x00, 0x00]);
      const ink = [];
      for (let y = 0; y < 16; y++) ink.push((await pixel(page, 0, 1, 1, y)).join(","));
      assert.ok(ink.includes("255,255,255"), "the Q is drawn in white");
      assert.match(await row(page, 7), /KUKA\.DAT\.\.\. OK\. +\(found 302 words\)/);
      assert.equal((await row(page, 16)).trimEnd(), "Tiedosto, johon lauseet tallennetaan:");
      assert.deepEqual(await page.evaluate(() => window.quillborrow.cursor()), { row: 16, column: 38, shape: 1 });
      const timings = (await state(page)).timings;
      assert.ok(timings.firstPrompt - timings.start < 2000, `the first prompt after ${timings.firstPrompt - timings.start} ms`);
      assert.deepEqual(p.problems, []);
    });
  });

  it("takes the dialogue as key events: editing keys, Redo from start, 1,000 sentences as the native program writes them, the key wait, the farewell", async () => {
    await withPage({ query: `?time=${TIME}.00` }, async (p) => {
      const { page } = p;
      await page.keyboard.type("roska");
      await page.keyboard.press("Escape");             // clears the line
      await page.keyboard.type("ut.tx");
      await page.keyboard.press("Home");
      await page.keyboard.press("Insert");             // insert mode: the cursor the lower half
      await waitFor(page, () => window.quillborrow.cursor().shape === 2);
      await page.keyboard.type("o");
      await page.keyboard.press("End");
      await page.keyboard.type("t");
      await page.keyboard.down("Control");
      await page.keyboard.press("ArrowLeft");          // a word left, and back
      await page.keyboard.up("Control");
      await page.keyboard.press("End");
      await page.keyboard.press("Insert");
      await page.keyboard.press("ArrowUp");            // no use in the editor: the bell
      await waitFor(page, () => window.quillborrow.state.bells === 1);
      await waitForRow(page, "tallennetaan: out.txt");
      assert.equal((await row(page, 16)).trimEnd(), "Tiedosto, johon lauseet tallennetaan: out.txt");
      await page.keyboard.press("Enter");
      await waitForRow(page, "OUT.TXT");
      await typeAnswer(page, "12x");
      await waitForRow(page, "Redo from start");
      await typeAnswer(page, "1000");
      await waitForRow(page, "Paina nappia");
      const expected = nativeFile("out.txt\n1000\n\n", "out.txt");
      assert.deepEqual(await download(p, "out.txt"), expected);
      assert.equal((await state(page)).phase, "running");  // the key wait
      await page.keyboard.press("x");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      assert.equal((await state(page)).exitCode, 0);
      assert.deepEqual(await page.evaluate(() => window.quillborrow.size()), { columns: 80, rows: 25 });
      assert.match(await row(page, 0), /Kiitos kun käytit Quillborrow 2000 - ohjelmaa !!!/);
      assert.match(await row(page, 3), /Lauseita tiedostossa: 1000/);
      assert.match(await page.$eval("#status", (e) => e.textContent), /The program has ended\./);
      assert.equal(await page.$eval("#again", (e) => e.hidden), false);
      assert.deepEqual(p.problems, []);
    });
  });

  it("shows a refused name's failure message, says so under the screen and ends with 1", async () => {
    await withPage({}, async ({ page }) => {
      await typeAnswer(page, "puuttuu\\out.txt");
      await typeAnswer(page, "5");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      const s = await state(page);
      assert.equal(s.exitCode, 1);
      // The failure message goes with the rest of the screen when the program puts the screen
      // back to its first size at the end; the line under the screen says what failed.
      assert.deepEqual(await page.evaluate(() => window.quillborrow.size()), { columns: 80, rows: 25 });
      assert.equal((await screenText(page)).trim(), "");
      assert.deepEqual(s.diagnostics, ["quillborrow: puuttuu/out.txt: No such file or directory (Path not found, error 76)"]);
      assert.match(await page.$eval("#messages", (e) => e.textContent), /Path not found, error 76/);
      assert.match(await page.$eval("#status", (e) => e.textContent), /ended after a failure/);
      assert.deepEqual(s.downloads, []);
    });
  });

  it("fails a full storage quota as a full disk, keeping the whole buffers written before", async () => {
    const quota = 24 * 1024;
    await withPage({ query: `?time=${TIME}.00`, quota }, async (p) => {
      const { page } = p;
      await typeAnswer(page, "out.txt");
      await typeAnswer(page, "1000");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      const s = await state(page);
      assert.equal(s.exitCode, 1);
      assert.deepEqual(s.diagnostics, ["quillborrow: out.txt: The browser's storage for the page is full (Disk full, error 61)"]);
      const kept = await download(p, "out.txt");
      assert.ok(kept.length > 0 && kept.length <= p.room, `${kept.length} bytes kept of ${p.room}`);
      assert.equal(kept.length % 512, 0, `whole buffers (${kept.length} bytes)`);
      assert.deepEqual(kept, nativeFile("out.txt\n1000\n\n", "out.txt").subarray(0, kept.length));
    });
  });

  it("sends the keys the browser keeps from the key bar, and Stop ends the program with its file closed", async () => {
    await withPage({}, async ({ page }) => {
      const bottom = () => row(page, 49);
      assert.equal((await bottom()).trim(), "");
      await page.click('#keybar button[data-key="t"]');  // Ctrl-T: the function-key labels
      await waitFor(page, () => window.quillborrow.rowText(49).trim() !== "");
      await page.click('#keybar button[data-key="t"]');
      await waitFor(page, () => window.quillborrow.rowText(49).trim() === "");
      await page.keyboard.type("abc");
      await page.keyboard.press("Home");
      await page.click('#keybar button[data-key="n"]');  // Ctrl-N: to the end
      await waitFor(page, () => window.quillborrow.cursor().column === 41);
      await page.click('#keybar button[data-key="w"]');  // Ctrl-W types character 23
      await waitFor(page, () => window.quillborrow.cell(16, 41).character === 23);
      assert.equal((await row(page, 16)).trimEnd(), "Tiedosto, johon lauseet tallennetaan: abc\u21a8");
      await page.keyboard.press("Backspace");
      await page.keyboard.press("Enter");
      await typeAnswer(page, "100000000");
      // The sentences stream through: the title bar has scrolled away.
      await waitFor(page, () => !window.quillborrow.rowText(0).includes("Quillborrow 2000"));
      await page.click("#stop");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      const s = await state(page);
      assert.equal(s.exitCode, 143);
      await page.waitForSelector('#downloads a[download="abc"]');
    });
  });

  it("copies the text selected on the screen with Ctrl-C, which is the program's Ctrl-C otherwise", async () => {
    await withPage({}, async ({ page }) => {
      const box = await (await page.$("#screen")).boundingBox();
      const cellWidth = box.width / 80;
      const cellHeight = box.height / 50;
      // A drag over "Quillborrow 2000" on the title bar.
      await page.mouse.move(box.x + 1.5 * cellWidth, box.y + 0.5 * cellHeight);
      await page.mouse.down();
      await page.mouse.move(box.x + 16.5 * cellWidth, box.y + 0.5 * cellHeight, { steps: 4 });
      await page.mouse.up();
      assert.equal(await page.evaluate(() => window.quillborrow.selectedText()), "Quillborrow 2000");
      // Selected cells are drawn with their colours swapped.
      assert.deepEqual(await pixel(page, 0, 1, 7, 0), [0xff, 0xff, 0xff]);
      await page.click("#copy");
      assert.equal(await page.evaluate(() => window.quillborrow.state.copied), "Quillborrow 2000");
      // A double click takes a word; Ctrl-C copies it while text is selected.
      await page.mouse.click(box.x + 8.5 * cellWidth, box.y + 9.5 * cellHeight, { count: 2 });
      assert.equal(await page.evaluate(() => window.quillborrow.selectedText()), "KOHDE.DAT...");
      await page.keyboard.down("Control");
      await page.keyboard.press("c", { commands: ["Copy"] });
      await page.keyboard.up("Control");
      assert.equal(await page.evaluate(() => window.quillborrow.state.copied), "KOHDE.DAT...");
      assert.equal((await state(page)).phase, "running");  // the program did not get it
      // With nothing selected Ctrl-C is the program's: it stops the typing of the answer.
      await page.mouse.click(box.x + 40 * cellWidth, box.y + 30 * cellHeight);
      assert.equal(await page.evaluate(() => window.quillborrow.selectedText()), "");
      await page.keyboard.down("Control");
      await page.keyboard.press("c");
      await page.keyboard.up("Control");
      await waitForRow(page, "*Break*");
      await waitForRow(page, "Hit any key to return to system");
      // Keys that come within the pause after the question do not answer it: a key is pressed
      // until one does.
      for (let tries = 0; tries < 50 && (await state(page)).phase !== "ended"; tries++) {
        await page.keyboard.press("Enter");
        await new Promise((done) => setTimeout(done, 100));
      }
      assert.equal((await state(page)).exitCode, 130);
      assert.match(await page.$eval("#status", (e) => e.textContent), /stopped with Ctrl-Break/);
    });
  });

  it("removes from the browser's storage the files that pages closed before left there", async () => {
    const context = await browser.browser.createBrowserContext();
    try {
      const first = await context.newPage();
      await first.goto(`${server.url}/`);
      await first.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt);
      await typeAnswer(first, "out.txt");
      await typeAnswer(first, "3");
      await first.waitForFunction(() => window.quillborrow.state.downloads.length === 1);
      const stored = await first.evaluate(() => window.quillborrow.state.downloads[0].storedAs);
      const names = (page) => page.evaluate(async () => {
        const all = [];
        for await (const name of (await navigator.storage.getDirectory()).keys()) all.push(name);
        return all;
      });
      // While the page is open its file stays, whatever other pages do.
      const second = await context.newPage();
      await second.goto(`${server.url}/`);
      await second.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt);
      assert.ok((await names(second)).includes(stored));
      await first.close();
      await second.close();
      const third = await context.newPage();
      await third.goto(`${server.url}/`);
      // (The closed pages' files go one after another, and the open page's program makes its
      // own meanwhile: the wait is for all of that.)
      await third.waitForFunction(async (stored) => {
        const all = [];
        for await (const name of (await navigator.storage.getDirectory()).keys()) all.push(name);
        const own = window.quillborrow?.state.session;
        return !all.includes(stored) && all.some((name) => name.split("-")[1] === own) &&
          all.every((name) => name.split("-")[1] === own);
      }, { timeout: rig.WAIT }, stored);
      // What is left is the open page's own.
      const session = (name) => name.split("-")[1];
      const left = await names(third);
      const own = await third.evaluate(() => window.quillborrow.state.session);
      assert.deepEqual([...new Set(left.map(session))], [own], left.join(" "));
    } finally {
      await context.close();
    }
  });

  it("runs again with word lists of the user's own", async () => {
    await withPage({}, async (p) => {
      const { page } = p;
      const mine = temporaryDirectory("lists");
      const files = ["kuka", "tekee", "kohde", "milloin", "missa"].map((list) => {
        const file = path.join(mine, `${list}.dat`);
        fs.writeFileSync(file, `oma ${list}\r\n`);
        return file;
    });
    await page.click("#about summary");
    await (await page.$("#lists")).uploadFile(...files);
    await waitFor(page, () => window.quillborrow.state.lists?.length === 5);
    await page.click("#stop");
    await waitFor(page, () => window.quillborrow.state.phase === "ended");
    await page.click("#again");
    await waitFor(page, () => window.quillborrow.state.runs === 2 && window.quillborrow.state.timings.firstPrompt);
    assert.match(await row(page, 7), /KUKA\.DAT\.\.\. OK\. +\(found 1 words\)/);
    await typeAnswer(page, "oma.txt");
    await typeAnswer(page, "2");
    await waitForRow(page, "Paina nappia");
    assert.equal((await download(p, "oma.txt")).toString("latin1"),
      "oma kuka oma tekee oma kohde oma milloin oma missa\r\n".repeat(2) +
      "\r\n This file is generated by Quillborrow 2000.\r\n");
    fs.rmSync(mine, { recursive: true, force: true });
    });
  });
  it("makes UTF-8 texts into lists as --make-lists does, refusing what no list holds by file, line and column", async () => {
    await withPage({ query: `?time=${TIME}.00` }, async (p) => {
      const { page } = p;
      await page.click("#about summary");
      const refused = nativeLists(REFUSED);
      assert.equal(refused.code, 1);
      assert.match(refused.lines.join("\n"), /kamat\/tekee\.txt: line 2, column 1: .*\n.*kamat\/missa\.txt: line 2, column 10: .*U\+20AC/);
      const refusedFiles = writeTexts(REFUSED);
      await (await page.$("#lists")).uploadFile(...refusedFiles);
      await waitFor(page, () => window.quillborrow.state.listRefusals.length > 0);
      let s = await state(page);
      assert.deepEqual(s.listRefusals, refused.lines);
      assert.equal(s.lists, null);
      assert.equal(await page.$eval("#lists-refused", (e) => e.hidden ? "" : e.textContent), refused.lines.join("\n"));

      const made = nativeLists(GOOD);
      assert.equal(made.code, 0, made.lines.join("\n"));
      const goodFiles = writeTexts(GOOD);
      await (await page.$("#lists")).uploadFile(...goodFiles);
      await waitFor(page, () => window.quillborrow.state.lists?.length === 5);
      s = await state(page);
      assert.deepEqual(s.listRefusals, []);
      assert.equal(await page.$eval("#lists-refused", (e) => e.hidden), true);
      const pageLists = await page.evaluate(() => Object.fromEntries(window.quillborrow.state.lists.map(
        (l) => [l.name, Array.from(l.bytes)])));
      assert.deepEqual(Object.keys(pageLists).sort(), Object.keys(made.lists).sort());
      for (const [name, bytes] of Object.entries(made.lists)) assert.deepEqual(Buffer.from(pageLists[name]), bytes, name);

      await page.click("#stop");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      await page.click("#again");
      await waitFor(page, () => window.quillborrow.state.runs === 2 && window.quillborrow.state.timings.firstPrompt);
      assert.match(await row(page, 7), /KUKA\.DAT\.\.\. OK\. +\(found 2 words\)/);
      await typeAnswer(page, "omat.txt");
      await typeAnswer(page, "40");
      await waitForRow(page, "Paina nappia");
      const file = await download(p, "omat.txt");
      assert.deepEqual(file, nativeFileWith(made.lists, "omat.txt\n40\n\n", "omat.txt"));
      assert.match(file.toString("latin1"), /Is\x84, set\x84/);  // an entry with a comma, whole
      for (const f of [...refusedFiles, ...goodFiles]) fs.rmSync(path.dirname(f), { recursive: true, force: true });
    });
  });
  it("says the refusals of texts made into lists in the page's language: Finnish for a Finnish browser", async () => {
    const context = await browser.browser.createBrowserContext();
    const files = writeTexts(REFUSED);
    try {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(Navigator.prototype, "languages", { get: () => ["fi-FI", "en-US"] });
      });
      await page.goto(`${server.url}/`);
      await page.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt);
      assert.equal(await page.evaluate(() => document.documentElement.lang), "fi");
      await page.click("#about summary");
      await (await page.$("#lists")).uploadFile(...files);
      await page.waitForFunction(() => window.quillborrow.state.listRefusals.length > 0);
      assert.deepEqual((await state(page)).listRefusals, [
        "quillborrow: kamat/tekee.txt: rivi 2, sarake 1: tyhjä rivi, josta tulisi tyhjä sana",
        "quillborrow: kamat/missa.txt: rivi 2, sarake 10: merkki, jota koodisivulla 437 ei ole (U+20AC)",
        "quillborrow: yhtään listaa ei kirjoitettu",
      ]);
      assert.match(await page.$eval("#lists-used", (e) => e.textContent), /^Teksteistäsi ei voitu tehdä listoja/);
    } finally {
      await context.close();
      fs.rmSync(path.dirname(files[0]), { recursive: true, force: true });
    }
  });
});

describe(`the page in ${engine} served by python3 -m http.server, which sends no cross-origin isolation headers`, () => {
  let python;
  let url;
  before(async () => {
    python = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site],
      { stdio: ["ignore", "pipe", "pipe"] });
    url = await new Promise((resolve, reject) => {
      python.on("error", reject);
      python.stdout.on("data", (data) => {
        const port = String(data).match(/port (\d+)/);
        if (port) resolve(`http://127.0.0.1:${port[1]}`);
      });
    });
  });
  after(() => {
    python?.kill();
  });

  it("isolates itself with its own service worker and runs", async () => {
    await withPage({ url }, async (p) => {
      const { page } = p;
      assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
      assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller), true);
      await typeAnswer(page, "out.txt");
      await typeAnswer(page, "3");
      await waitForRow(page, "Paina nappia");
      const file = await download(p, "out.txt");
      assert.equal(file.toString("latin1").split("\r\n").length, 6);
    });
  });
});

describe(`the page in ${engine} for everyone`, () => {
  // The controls the page's Tab order has, in order, as the page lays them out now.
  const controls = (page) => page.evaluate(() => [...document.querySelectorAll("button, a[href], summary, input, textarea")]
    .filter((e) => e.checkVisibility?.({ visibilityProperty: true }) ?? e.offsetParent !== null)
    .map((e) => e.id || e.dataset.key || e.getAttribute("download") || e.tagName.toLowerCase()));
  const focused = (page) => page.evaluate(() => {
    const e = document.activeElement;
    return e.id || e.dataset.key || e.getAttribute("download") || e.tagName.toLowerCase();
  });
  const typingValue = (page) => page.$eval("#typing", (e) => e.value);
  const spoken = (page) => page.$$eval("#speech p", (ps) => ps.map((p) => ({ text: p.textContent, lang: p.lang })));
  const onTyping = (page, type, init) => page.$eval("#typing", (field, type, init) => {
    const event = type.startsWith("composition") ? new CompositionEvent(type, init) : new InputEvent(type, { cancelable: true, ...init });
    field.dispatchEvent(event);
  }, type, init);

  it("types what comes without key presses, through the code page: a touch keyboard's text, a composition, its Enter and Backspace", async () => {
    await withPage({}, async ({ page }) => {
      await page.keyboard.sendCharacter("ä");  // as a touch keyboard sends it: input events only
      await waitFor(page, () => window.quillborrow.cell(16, 38).character === 0x84);
      await page.keyboard.sendCharacter("\u20ac");  // the code page has no euro: a key that cannot be typed
      await page.keyboard.sendCharacter("x");
      await waitFor(page, () => window.quillborrow.cell(16, 39).character === 0x78);
      // An input method's composition, as its events come (the browser's own cannot be driven
      // in both engines alike): the text is taken at its end, never before.
      await onTyping(page, "compositionstart", { data: "" });
      await page.$eval("#typing", (field) => { field.value = "e"; });
      await onTyping(page, "input", { inputType: "insertCompositionText", data: "e", isComposing: true });
      await onTyping(page, "compositionend", { data: "\u00e9" });
      await waitFor(page, () => window.quillborrow.cell(16, 40).character === 0x82);
      await onTyping(page, "beforeinput", { inputType: "deleteContentBackward" });
      await waitFor(page, () => window.quillborrow.cursor().column === 40);
      assert.equal(await typingValue(page), "");
      await onTyping(page, "beforeinput", { inputType: "insertLineBreak" });
      await waitForRow(page, "\u00e4X");  // the name echoed in capitals (ASCII letters only)
      assert.equal((await row(page, 16)).trimEnd(), "Tiedosto, johon lauseet tallennetaan: \u00e4x");
      assert.equal(await typingValue(page), "");
    });
  });

  it("pastes the clipboard's text as keys: Ctrl-V, Shift-Insert and the Paste button, a line end as Enter", async () => {
    await withPage({}, async (p) => {
      const { page } = p;
      if (engine === "chromium") {
        await p.context.overridePermissions(server.url, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
      }
      const clipboard = (text) => page.evaluate((text) => navigator.clipboard.writeText(text), text);
      // Headless Chromium runs the browser's editing commands only when told them.
      const paste = engine === "chromium" ? { commands: ["Paste"] } : {};
      await clipboard("ou");
      await page.keyboard.down("Control");
      await page.keyboard.press("v", paste);
      await page.keyboard.up("Control");
      await waitForRow(page, "tallennetaan: ou");
      await clipboard("t.t");
      await page.keyboard.down("Shift");
      await page.keyboard.press("Insert", paste);
      await page.keyboard.up("Shift");
      await waitForRow(page, "tallennetaan: out.t");
      await clipboard("xt\r\n3\r\n");
      await page.click("#paste");
      await waitForRow(page, "Paina nappia");
      assert.match(await screenText(page), /^OUT\.TXT$/m);
      assert.equal(await focused(page), "typing");
      // The browser's own menu (which the tests cannot drive) is an editable field's, with Paste.
      const box = await (await page.$("#screen")).boundingBox();
      assert.equal(await page.evaluate((x, y) => document.elementFromPoint(x, y).id, box.x + box.width / 2, box.y + box.height / 2), "typing");
      // A very long text is typed only so far.
      await clipboard("y".repeat(5000));
      await page.keyboard.down("Control");
      await page.keyboard.press("v", paste);
      await page.keyboard.up("Control");
      await waitFor(page, () => /Only the first/.test(document.getElementById("messages").textContent));
      assert.match(await page.$eval("#messages", (e) => e.textContent), /Only the first 4,096 characters/);
    });
  });

  it("lets the keyboard out of the screen with Ctrl-., which it says, and Tab and Shift-Tab reach every control", async () => {
    await withPage({}, async ({ page }) => {
      await typeAnswer(page, "out.txt");
      await typeAnswer(page, "3");
      await waitForRow(page, "Paina nappia");
      await page.keyboard.press("x");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      await page.waitForSelector('#downloads a[download="out.txt"]');
      const ring = () => page.$eval("#screen-frame", (e) => getComputedStyle(e).outlineStyle);
      await page.click("#screen");
      assert.equal(await focused(page), "typing");
      assert.notEqual(await ring(), "none", "a focus ring on the screen");
      assert.match(await page.$eval("#way-out", (e) => e.textContent), /Ctrl-\. \(Ctrl and the full stop\)/);
      assert.equal(await page.$eval("#typing", (e) => e.getAttribute("aria-describedby")), "way-out");
      const order = await controls(page);
      assert.equal(order[0], "typing");
      for (const control of ["t", "Cancel", "copy", "paste", "again", "out.txt", "summary"]) {
        assert.ok(order.includes(control), `${control} in ${order}`);
      }
      await page.keyboard.down("Control");
      await page.keyboard.press(".");
      await page.keyboard.up("Control");
      assert.equal(await ring(), "none");
      const reached = [await focused(page)];
      for (let k = 2; k < order.length; k++) {
        await page.keyboard.press("Tab");
        reached.push(await focused(page));
      }
      assert.deepEqual(reached, order.slice(1));
      for (let k = order.length - 2; k >= 0; k--) {
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
        assert.equal(await focused(page), order[k]);
      }
      // A key of the key bar takes the focus back to the screen too.
      await page.focus('#keybar button[data-key="t"]');
      await page.keyboard.press("Enter");
      assert.equal(await focused(page), "typing");
    });
  });

  it("gives a screen reader the screen's rows as text and says what the program says, the flood of sentences counted", async () => {
    await withPage({ query: `?time=${TIME}.00` }, async ({ page }) => {
      assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
      assert.equal(await page.$eval("#screen", (e) => e.lang), "fi");
      assert.equal(await page.$eval("#screen-rows", (e) => e.lang), "fi");
      await waitFor(page, () => document.getElementById("screen-rows").textContent.includes("Tiedosto, johon lauseet tallennetaan:"));
      if (engine === "chromium") {
        // What the browser gives assistive technology (Firefox's accessibility tree is not to
        // be had over WebDriver BiDi: there the test reads the page's text alternative itself).
        const names = [];
        const walk = (node) => {
          if (node.name) names.push(node.name);
          for (const child of node.children || []) walk(child);
        };
        walk(await page.accessibility.snapshot());
        assert.ok(names.includes("Tiedosto, johon lauseet tallennetaan:"), names.join(" | "));
        assert.ok(names.some((n) => /KUKA\.DAT\.\.\. OK\. +\(found 302 words\)/.test(n)), names.join(" | "));
        assert.ok(names.includes("The program's screen: type here"));
      } else {
        assert.match(await page.$eval("#screen-rows", (e) => e.textContent), /KUKA\.DAT\.\.\. OK\. +\(found 302 words\)/);
      }
      assert.equal(await page.$eval("#speech", (e) => e.getAttribute("aria-live")), "polite");
      // Each answer typed once its question is on the screen, as a listener would (an answer
      // typed ahead is said with its question).
      const asked = (question) => waitFor(page, (question) => {
        const c = window.quillborrow.cursor();
        return c.shape !== 0 && window.quillborrow.rowText(c.row).trimEnd() === question;
      }, question);
      await typeAnswer(page, "sentences");
      await asked("Lauseita generoidaan (kpl):");
      await typeAnswer(page, "12x");
      await waitForRow(page, "Redo from start");
      await asked("Lauseita generoidaan (kpl):");
      await typeAnswer(page, "1000000");
      await waitForRow(page, "Paina nappia");
      await page.keyboard.press("x");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      const said = await spoken(page);
      const texts = said.map((s) => s.text);
      const at = (text) => texts.indexOf(text);
      const inOrder = ["Tiedosto, johon lauseet tallennetaan:", "sentences", "SENTENCES", "Lauseita generoidaan (kpl):",
        "12x", "Redo from start", "1000000", "1,000,000 sentences written.", "Kaikki lauseet generoitu valmiiksi ! Paina nappia",
        "Kiitos kun k\u00e4ytit Quillborrow 2000 - ohjelmaa !!!"];
      for (let k = 0; k < inOrder.length; k++) {
        assert.ok(at(inOrder[k]) >= 0, `"${inOrder[k]}" said: ${texts.join(" | ")}`);
        if (k > 0) assert.ok(at(inOrder[k]) > at(inOrder[k - 1]), `"${inOrder[k]}" after "${inOrder[k - 1]}"`);
      }
      assert.ok(texts.length <= 40, `${texts.length} things said`);
      const sentences = said.slice(at("1000000") + 1, at("1,000,000 sentences written.")).filter((s) => !/^Creating|^Now generating|kappaletta/.test(s.text));
      assert.ok(sentences.length >= 1 && sentences.length <= 4, JSON.stringify(sentences));
      assert.equal(said[at("1,000,000 sentences written.")].lang, "en");
      assert.equal(said[at("Redo from start")].lang, "fi");
    });
  });

  for (const [width, height] of [[1366, 657], [1280, 720], [800, 600]]) {
    it(`fits a window of ${width} x ${height}: the screen, the key bar and the download in view, nothing moving at the farewell`, async () => {
      await withPage({ viewport: { width, height } }, async ({ page }) => {
        await typeAnswer(page, "out.txt");
        await typeAnswer(page, "3");
        await waitForRow(page, "Paina nappia");
        await page.waitForSelector('#downloads a[download="out.txt"]');
        const layout = () => page.evaluate(() => {
          const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
          return { screen: box("#screen"), frame: box("#screen-frame"), keybar: box("#keybar"), link: box("#downloads a"),
            near: box("#near"), width: innerWidth, height: innerHeight, scrollWidth: document.documentElement.scrollWidth,
            scrollY };
        });
        const working = await layout();
        for (const part of ["frame", "keybar", "link"]) {
          assert.ok(working[part].top >= 0 && working[part].bottom <= working.height, `${part} in view: ${JSON.stringify(working)}`);
        }
        assert.ok(working.scrollWidth <= working.width, "no scrolling sideways");
        assert.equal(working.scrollY, 0);
        await page.keyboard.press("x");
        await waitFor(page, () => window.quillborrow.state.phase === "ended" && window.quillborrow.size().rows === 25);
        const farewell = await layout();
        assert.ok(Math.abs(farewell.screen.height / 25 - working.screen.height / 50) < 0.01, "the cells keep their size");
        assert.equal(farewell.screen.top, working.screen.top);
        assert.equal(farewell.near.top, working.near.top);
      });
    });
  }

  it("offers to run it again after every run and says how each ended", async () => {
    await withPage({}, async ({ page }) => {
      const status = () => page.$eval("#status", (e) => e.textContent);
      const again = async (runs) => {
        await waitFor(page, () => window.quillborrow.state.phase === "ended");
        assert.equal(await page.$eval("#again", (e) => e.hidden), false);
        await page.click("#again");
        await waitFor(page, (runs) => window.quillborrow.state.runs === runs && window.quillborrow.state.timings.firstPrompt, runs);
      };
      await typeAnswer(page, "puuttuu\\out.txt");
      await typeAnswer(page, "5");
      await again(2);
      await page.click("#stop");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      assert.equal(await status(), "The program was stopped. (exit code 143)");
      await again(3);
      await typeAnswer(page, "out.txt");
      await typeAnswer(page, "2");
      await waitForRow(page, "Paina nappia");
      await page.keyboard.press("x");
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      assert.equal(await status(), "The program has ended. (exit code 0)");
      await again(4);
      assert.equal(await status(), "The program is running.");
    });
  });

  it("names the download as the program named the file, with the name as typed beside it where they differ", async () => {
    await withPage({ query: `?time=${TIME}.00` }, async (p) => {
      const { page } = p;
      const cases = [
        { typed: "sentences", made: "sentence.s" },
        { typed: "lauseet.text", made: "lauseet.tex" },
        { typed: "out.txt", made: "out.txt" },
      ];
      for (const [k, c] of cases.entries()) {
        if (k > 0) {
          await page.click("#again");
          await waitFor(page, (k) => window.quillborrow.state.runs === k + 1 && window.quillborrow.state.timings.firstPrompt, k);
        }
        await typeAnswer(page, c.typed);
        await typeAnswer(page, "3");
        await waitForRow(page, "Paina nappia");
        const entry = await page.waitForSelector(`#downloads a[download="${c.made}"]`);
        const beside = await entry.evaluate((a) => a.parentElement.querySelector(".typed")?.textContent ?? null);
        assert.equal(beside, c.typed === c.made ? null : `typed as \u201c${c.typed}\u201d`, c.typed);
        if (k === 0) assert.deepEqual(await download(p, "sentence.s"), nativeFile("sentences\n3\n\n", "sentence.s"));
        await page.keyboard.press("x");
        await waitFor(page, () => window.quillborrow.state.phase === "ended");
      }
    });
  });

  it("keeps the files in its memory where the browser has no files of its own: the whole file, and a full memory as a full disk", async () => {
    await withPage({ query: `?time=${TIME}.00&files=memory` }, async (p) => {
      await typeAnswer(p.page, "out.txt");
      await typeAnswer(p.page, "1000");
      await waitForRow(p.page, "Paina nappia");
      assert.match(await p.page.$eval("#messages", (e) => e.textContent), /kept in the page's memory, at most 256 MiB/);
      assert.deepEqual(await download(p, "out.txt"), nativeFile("out.txt\n1000\n\n", "out.txt"));
      assert.equal((await state(p.page)).inMemory, true);
    });
    const limit = 24 * 1024;
    await withPage({ query: `?time=${TIME}.00&files=memory&memory-limit=${limit}` }, async (p) => {
      await typeAnswer(p.page, "out.txt");
      await typeAnswer(p.page, "1000");
      await waitFor(p.page, () => window.quillborrow.state.phase === "ended");
      const s = await state(p.page);
      assert.equal(s.exitCode, 1);
      assert.deepEqual(s.diagnostics, ["quillborrow: out.txt: The page's memory for its files is full (Disk full, error 61)"]);
      const kept = await download(p, "out.txt");
      assert.ok(kept.length > 0 && kept.length <= limit && kept.length % 512 === 0, `${kept.length} bytes kept`);
      assert.deepEqual(kept, nativeFile("out.txt\n1000\n\n", "out.txt").subarray(0, kept.length));
    });
  });

  it("says in words what it lacks where it cannot run, and runs nothing", async () => {
    // No isolation headers, and no service worker to add them.
    const bare = await startServer({ isolation: false, refuse: ["/sw.js"] });
    try {
      await withPage({ url: bare.url, wait: false }, async ({ page }) => {
        await waitFor(page, () => window.quillborrow?.state.phase === "unavailable");
        const status = await page.$eval("#status", (e) => e.textContent);
        assert.match(status, /^This browser cannot run the program here: it lacks cross-origin isolation/);
        assert.doesNotMatch(status, /exit code|-1|undefined/);
        assert.equal((await state(page)).runs, 0);
      });
    } finally {
      await bare.close();
    }
  });
});

describe(`the page in ${engine}, installed and offline`, () => {
  it("has a manifest with icons made from its font, and a favicon, so that it installs as an app", async () => {
    await withPage({}, async (p) => {
      const { page } = p;
      const found = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const manifest = await (await fetch(link.href)).json();
        const size = (src) => new Promise((resolve) => {
          const image = new Image();
          image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
          image.onerror = () => resolve("broken");
          image.src = src;
        });
        const icons = [];
        for (const icon of manifest.icons) icons.push({ sizes: icon.sizes, loaded: await size(icon.src) });
        return { manifest, icons, favicon: await size("favicon.ico") };
      });
      assert.equal(found.manifest.name, "Quillborrow 2000");
      assert.equal(found.manifest.display, "standalone");
      assert.ok(found.manifest.short_name && found.manifest.theme_color && found.manifest.background_color);
      assert.deepEqual(found.icons.map((i) => i.loaded), found.icons.map((i) => i.sizes));
      assert.ok(found.icons.some((i) => i.sizes === "192x192") && found.icons.some((i) => i.sizes === "512x512"));
      assert.match(found.favicon, /^(32x32|64x64)$/);
      if (engine === "chromium") {
        // What Chromium itself says of the page as an app (Firefox has no such check), in the
        // browser's own context: one of the tests' own is a private one, where nothing installs.
        const own = await browser.browser.newPage();
        try {
          await own.goto(`${server.url}/`);
          await own.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt, { timeout: rig.WAIT });
          const cdp = await own.createCDPSession();
          assert.deepEqual((await cdp.send("Page.getAppManifest")).errors, []);
          assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, []);
        } finally {
          await own.close();
        }
      }
    });
  });

  // The page loaded once from a server of its own, whose files its service worker has kept.
  async function openedOnce(served, query = "") {
    const p = await rig.openPage(browser, { url: served.url, query });
    await waitFor(p.page, async () => {
      if (!navigator.serviceWorker.controller) return false;
      const names = (await caches.keys()).filter((n) => n.startsWith("quillborrow-"));
      return names.length === 1 && (await (await caches.open(names[0])).keys()).length > 10;
    });
    return p;
  }

  for (const isolation of [true, false]) {
    it(`runs offline once opened (a server ${isolation ? "that sends" : "without"} the isolation headers gone): the program, its file and the download`, async () => {
      const served = await startServer({ isolation });
      const p = await openedOnce(served, `?time=${TIME}.00`);
      try {
        await served.close();
        await p.page.reload();
        await p.page.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt, { timeout: rig.WAIT });
        assert.equal(await p.page.evaluate(() => self.crossOriginIsolated), true);
        await typeAnswer(p.page, "out.txt");
        await typeAnswer(p.page, "100");
        await waitForRow(p.page, "Paina nappia");
        assert.deepEqual(await download(p, "out.txt"), nativeFile("out.txt\n100\n\n", "out.txt"));
      } finally {
        await p.finish();
      }
    });
  }

  it("replaces its cache with a new build's on the next load", async () => {
    const copy = temporaryDirectory("site");
    fs.cpSync(site, copy, { recursive: true });
    const served = await startServer({ root: copy });
    const p = await openedOnce(served);
    try {
      const kept = () => p.page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith("quillborrow-")));
      const [first] = await kept();
      // A new build: a file changed, and the service worker made again from the site.
      fs.appendFileSync(path.join(copy, "style.css"), "\n/* another build */\n");
      execFileSync("cmake", [`-DSITE=${copy}`, `-DTEMPLATE=${path.join(repository, "platform/web/site/sw.js")}`,
        `-DOUTPUT=${path.join(copy, "sw.js")}`, "-P", path.join(repository, "platform/web/service_worker.cmake")]);
      await p.page.reload();
      await waitFor(p.page, async (first) => {
        const names = (await caches.keys()).filter((n) => n.startsWith("quillborrow-"));
        return names.length === 1 && names[0] !== first;
      }, first);
      const [second] = await kept();
      const style = await p.page.evaluate(async (name) => (await (await caches.open(name)).match("style.css")).text(), second);
      assert.match(style, /another build/);
    } finally {
      await p.finish();
      await served.close();
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });
});
}
