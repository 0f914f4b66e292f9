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
import { spawn } from "node:child_process";
import { startServer } from "./lib/server.mjs";
import { launchBrowser } from "./lib/browser.mjs";
import { site, mustExist } from "./lib/paths.mjs";
import { checkPrograms, temporaryDirectory, frozenTime } from "./lib/programs.mjs";
import * as rig from "./lib/page_rig.mjs";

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
      await third.waitForFunction(async (stored) => {
        const all = [];
        for await (const name of (await navigator.storage.getDirectory()).keys()) all.push(name);
        return !all.includes(stored) && all.length > 0;
      }, { timeout: 10000 }, stored);
      // What is left is the open page's own.
      const session = (name) => name.split("-")[1];
      const left = await names(third);
      assert.equal(new Set(left.map(session)).size, 1, left.join(" "));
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
}
