// What the page's tests do with a page in a puppeteer browser (lib/browser.mjs), in Chromium
// and in Firefox alike: open one in a context of its own, read the screen the page holds
// (window.quillborrow), wait for it, type at it, and download what it offers as a user would.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { shippedLists } from "./paths.mjs";
import { run, temporaryDirectory } from "./programs.mjs";
import { launchBrowser } from "./browser.mjs";

// Long enough for a machine that builds with every core meanwhile.
export const WAIT = 30_000;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Firefox has no quota for one origin: the page gets a browser of its own whose whole storage
// is what the page's origin holds before it writes anything (Firefox's own records, whose size
// differs from build to build: measured in a first browser) and `quota` more.
async function firefoxWithRoom(url, query, quota) {
  const firstLimit = 1024 + Math.ceil(quota / 1024);  // KiB
  const first = await launchBrowser("firefox", { prefs: { "dom.quotaManager.temporaryStorage.fixedLimit": firstLimit } });
  let usage;
  try {
    const page = await first.browser.newPage();
    await page.goto(`${url}/${query}`);
    await page.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt, { timeout: WAIT });
    usage = (await page.evaluate(() => navigator.storage.estimate())).usage;
  } finally {
    await first.close();
  }
  return launchBrowser("firefox", {
    prefs: { "dom.quotaManager.temporaryStorage.fixedLimit": Math.ceil((usage + quota) / 1024) },
  });
}

// A page of its own (a context of its own: storage, quota and downloads apart), with the
// program started and waiting at its first question. `quota` leaves the page's storage about
// that many bytes (in Chromium the quota of the page's origin, in Firefox a browser of its
// own), and `room` is what the page's storage then had left; `viewport` is puppeteer's.
export async function openPage(b, { url, query = "", quota, viewport, wait = true } = {}) {
  let own = null;
  if (quota !== undefined && b.engine === "firefox") {
    own = await firefoxWithRoom(url, query, quota);
    b = own;
  }
  const context = await b.browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  let cdp = null;
  const downloads = b.engine === "chromium" ? temporaryDirectory("downloads") : b.downloads;
  if (b.engine === "chromium") {
    cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", {
      behavior: "allow", downloadPath: downloads, eventsEnabled: true, browserContextId: context.id,
    });
    if (quota !== undefined) await cdp.send("Storage.overrideQuotaForOrigin", { origin: url, quotaSize: quota });
  }
  // A page's load waits for the program's files: on a machine that builds with every core
  // meanwhile that may take long.
  page.setDefaultNavigationTimeout(3 * WAIT);
  if (viewport) await page.setViewport(viewport);
  await page.goto(`${url}/${query}`);
  if (wait) await page.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt, { timeout: WAIT });
  const room = await page.evaluate(async () => {
    const estimate = await navigator.storage?.estimate?.();
    return estimate ? estimate.quota - estimate.usage : null;
  });
  const finish = async () => {
    await context.close();
    if (b.engine === "chromium") fs.rmSync(downloads, { recursive: true, force: true });
    await own?.close();
  };
  return { engine: b.engine, browser: b, context, page, cdp, downloads, problems, room, finish };
}

// Runs `test` with a page of its own, closed whatever the test does.
export async function withPage(b, options, test) {
  const p = await openPage(b, options);
  try {
    await test(p);
  } finally {
    await p.finish();
  }
}

export const row = (page, r) => page.evaluate((r) => window.quillborrow.rowText(r), r);
export const cell = (page, r, c) => page.evaluate((r, c) => window.quillborrow.cell(r, c), r, c);
export const state = (page) => page.evaluate(() => window.quillborrow.state);
export const screenText = (page) => page.evaluate(() => {
  const rows = [];
  for (let r = 0; r < window.quillborrow.size().rows; r++) rows.push(window.quillborrow.rowText(r).trimEnd());
  return rows.join("\n");
});

// Waits for `test` to hold in the page; a wait that fails says what the screen showed.
export async function waitFor(page, test, arg, timeout = WAIT) {
  try {
    await page.waitForFunction(test, { timeout, polling: 50 }, arg);
  } catch (error) {
    error.message += `\nthe screen:\n${await screenText(page)}\nthe page: ${JSON.stringify(await state(page))}`;
    throw error;
  }
}
export const waitForRow = (page, text) => waitFor(page, (text) => {
  for (let r = 0; r < window.quillborrow.size().rows; r++) if (window.quillborrow.rowText(r).includes(text)) return true;
  return false;
}, text);

// The colour the canvas shows at pixel (x, y) of cell (row, column), once it has painted.
export const pixel = (page, r, c, x = 0, y = 0) => page.evaluate(async (r, c, x, y) => {
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const canvas = document.getElementById("screen");
  return [...canvas.getContext("2d").getImageData(c * 8 + x, r * 16 + y, 1, 1).data.slice(0, 3)];
}, r, c, x, y);

export const linkSelector = (name) => `#downloads a[download="${name}"]`;

// The file a download link names, downloaded as the user would: a click on the link, and the
// file read from the browser's download folder.
export async function download(p, name) {
  await p.page.waitForSelector(linkSelector(name), { timeout: WAIT });
  if (p.engine === "chromium") {
    const done = new Promise((resolve) => p.cdp.on("Browser.downloadProgress", (e) => {
      if (e.state !== "inProgress") resolve(e.state);
    }));
    await p.page.click(linkSelector(name));
    assert.equal(await done, "completed");
    return fs.readFileSync(path.join(p.downloads, name));
  }
  // Firefox's one folder: emptied first, so that the file keeps its name; it is complete when
  // the browser has renamed it from its partial name and its size stays.
  for (const entry of fs.readdirSync(p.downloads)) fs.rmSync(path.join(p.downloads, entry), { recursive: true, force: true });
  const size = await p.page.$eval(linkSelector(name), (a) => Number(a.dataset.size));
  await p.page.click(linkSelector(name));
  const file = path.join(p.downloads, name);
  const deadline = Date.now() + WAIT;
  for (;;) {
    const entries = fs.readdirSync(p.downloads);
    if (entries.includes(name) && !entries.some((e) => e.endsWith(".part")) && fs.statSync(file).size === size) {
      return fs.readFileSync(file);
    }
    if (Date.now() > deadline) throw new Error(`${name} was not downloaded: ${entries.join(", ") || "nothing"} in ${p.downloads}`);
    await sleep(50);
  }
}

// The bytes behind a download link, read in the page (what a click would save).
export async function linkBytes(page, name) {
  await page.waitForSelector(linkSelector(name), { timeout: WAIT });
  const base64 = await page.$eval(linkSelector(name), async (a) => {
    const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

export async function typeAnswer(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

// The native program's file for the same time of day and answers.
export function nativeFile(answers, name) {
  const dir = temporaryDirectory("native-page");
  fs.cpSync(shippedLists, path.join(dir, "kamat"), { recursive: true });
  const result = run("native", dir, answers);
  assert.equal(result.code, 0, result.err.toString());
  const bytes = fs.readFileSync(path.join(dir, name));
  fs.rmSync(dir, { recursive: true, force: true });
  return bytes;
}
