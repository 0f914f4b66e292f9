// The program in a web page beside the native program, on the same machine in the same run.
//
//   node bench/web_run.mjs [--rounds N] [--engines chromium,firefox] [COUNT...]
//                                       (5 rounds of 1000000 in both engines by default)
//
// Needs the web build (scripts/web.sh), the native program (build-release/quillborrow) and
// the tests' npm packages (tests/web, npm ci). For each count, every round runs the native
// program (the answers piped in, standard output to /dev/null, its file in a directory of its
// own) and the page in each engine (Debian's chromium and firefox-esr, headless, a new page,
// the file in the Origin Private File System), in an order reversed every other round, with
// the same time of
// day for both, so that both write the same file. The page's time is from the key press that
// answers the count to the close of the file in the program's worker; the native program's is
// its whole run. Printed: the medians of both and of their ratio, with the range over the
// rounds; the page's own frames a second meanwhile (requestAnimationFrame) and how many of
// them painted the screen; in Chromium the peak memory of the page's renderer process (VmHWM);
// the program's WebAssembly memory; the load average before and after. Once, before the rounds,
// in each engine: the start-up to the first prompt, from the page's navigation and from its
// load event, online and offline (the page loaded once, its server gone, loaded again from its
// service worker's cache), and the size of the WebAssembly, gzipped.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { startServer } from "../tests/web/lib/server.mjs";
import { launchBrowser } from "../tests/web/lib/browser.mjs";
import { site, nativeProgram, shippedLists, mustExist } from "../tests/web/lib/paths.mjs";
import { run, frozenTime, temporaryDirectory } from "../tests/web/lib/programs.mjs";

const args = process.argv.slice(2);
let rounds = 5;
let engines = ["chromium", "firefox"];
const counts = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--rounds") rounds = Number(args[++i]);
  else if (args[i] === "--engines") engines = args[++i].split(",");
  else counts.push(Number(args[i]));
}
if (counts.length === 0) counts.push(1_000_000);
mustExist(path.join(site, "quillborrow.wasm"), "build the page (scripts/web.sh)");
mustExist(nativeProgram, "build the native program (cmake --preset release && cmake --build --preset release)");

// The time of day both read, as the native program reads it (faketime) and as the page is told.
const TIME = frozenTime.split(" ")[1];
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs, digits = 3) =>
  `${median(xs).toFixed(digits)} (${Math.min(...xs).toFixed(digits)}-${Math.max(...xs).toFixed(digits)})`;

function runNative(count) {
  const dir = temporaryDirectory("bench");
  fs.cpSync(shippedLists, path.join(dir, "kamat"), { recursive: true });
  const started = process.hrtime.bigint();
  const result = run("native", dir, `out.txt\n${count}\n\n`, "/dev/null");
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (result.code !== 0) throw new Error(`native: ${result.err}`);
  const size = fs.statSync(path.join(dir, "out.txt")).size;
  fs.rmSync(dir, { recursive: true, force: true });
  return { seconds, size };
}

// The peak resident memory of the browser's renderer processes, in MiB (Chromium's).
async function rendererPeak(browser) {
  if (!browser.target().createCDPSession || browser.engine === "firefox") return NaN;
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  await session.detach();
  let peak = 0;
  for (const p of processInfo.filter((info) => info.type === "renderer")) {
    try {
      const status = fs.readFileSync(`/proc/${p.id}/status`, "utf8");
      peak = Math.max(peak, Number(status.match(/VmHWM:\s+(\d+)/)[1]) / 1024);
    } catch {
      // A renderer gone meanwhile has no peak left to read.
    }
  }
  return peak;
}

// A page of the browser's own context, as a user opens one (a context of its own keeps the
// Origin Private File System in memory, which is slower).
async function openPage(browser, server) {
  const page = await browser.newPage();
  const context = { close: () => page.close() };
  page.setDefaultNavigationTimeout(120_000);
  await page.goto(`${server.url}/?time=${TIME}.00`);
  await page.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt, { timeout: 60000 });
  return { context, page };
}

const firstPrompt = (page) => page.evaluate(() => {
  const t = window.quillborrow.state.timings;
  const navigation = performance.getEntriesByType("navigation")[0];
  return { fromNavigation: t.firstPrompt, fromLoad: t.firstPrompt - navigation.loadEventEnd };
});

// The start-up with the network gone: the page loaded once from a server of its own, its
// service worker's cache filled, the server stopped, and the page loaded again.
async function offlineStartup(browser) {
  const own = await startServer({});
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    page.setDefaultNavigationTimeout(120_000);
    await page.goto(`${own.url}/`);
    await page.waitForFunction(async () => {
      if (!navigator.serviceWorker.controller || !window.quillborrow?.state.timings.firstPrompt) return false;
      const names = (await caches.keys()).filter((n) => n.startsWith("quillborrow-"));
      return names.length === 1 && (await (await caches.open(names[0])).keys()).length > 10;
    }, { timeout: 60000, polling: 100 });
    await own.close();
    await page.reload();
    await page.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt, { timeout: 60000 });
    return await firstPrompt(page);
  } finally {
    await context.close();
    await own.close();
  }
}

async function runPage(browser, server, count) {
  const { context, page } = await openPage(browser, server);
  try {
    await page.keyboard.type("out.txt");
    await page.keyboard.press("Enter");
    await page.keyboard.type(String(count));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.quillborrow.state.downloads.length > 0,
      { timeout: 1_200_000, polling: 100 });
    const measured = await page.evaluate(() => {
      const s = window.quillborrow.state;
      const recent = window.quillborrow.recent;
      const from = s.timings.lastKeyAt;
      const to = s.downloads[0].closedAt;
      return { from, to, size: s.downloads[0].size,
        pageFrames: recent.pageFrames.between(from, to), paints: recent.paints.between(from, to) };
    });
    const seconds = (measured.to - measured.from) / 1000;

    await page.keyboard.press("x");
    await page.waitForFunction(() => window.quillborrow.state.phase === "ended", { timeout: 30000 });
    const memory = await page.evaluate(() => window.quillborrow.state.programMemory);
    return {
      seconds, size: measured.size,
      pageFps: measured.pageFrames / Math.max(seconds, 1e-3),
      paintFps: measured.paints / Math.max(seconds, 1e-3),
      renderer: await rendererPeak(browser), wasm: memory / 1048576,
    };
  } finally {
    await context.close();
  }
}

const server = await startServer({});
const browsers = {};
for (const engine of engines) browsers[engine] = await launchBrowser(engine);
for (const engine of engines) browsers[engine].browser.engine = engine;
try {
  const wasm = fs.readFileSync(path.join(site, "quillborrow.wasm"));
  console.log(`WebAssembly: ${(wasm.length / 1024).toFixed(1)} KiB, ${(zlib.gzipSync(wasm, { level: 9 }).length / 1024).toFixed(1)} KiB gzipped`);
  const failedOffline = [];
  for (const engine of engines) {
    const { browser } = browsers[engine];
    const online = [];
    const offline = [];
    for (let i = 0; i < Math.max(rounds, 5); i++) {
      const { context, page } = await openPage(browser, server);
      online.push(await firstPrompt(page));
      await context.close();
      // (A load that fails is counted and made again.)
      for (let tries = 0; ; tries++) {
        try {
          offline.push(await offlineStartup(browser));
          break;
        } catch (error) {
          failedOffline.push(`${engine}: ${error.message.split("\n")[0]}`);
          if (tries === 2) throw error;
        }
      }
    }
    console.log(`${engine}: start-up to the first prompt online ${spread(online.map((s) => s.fromNavigation), 0)} ms from the navigation, ` +
      `${spread(online.map((s) => s.fromLoad), 0)} ms from the load event; offline ${spread(offline.map((s) => s.fromNavigation), 0)} ms ` +
      `and ${spread(offline.map((s) => s.fromLoad), 0)} ms`);
  }
  if (failedOffline.length > 0) console.log(`offline loads that failed and were made again: ${failedOffline.join("; ")}`);
  for (const count of counts) {
    console.log(`\n${count} sentences, ${rounds} rounds; load average before: ${load()}`);
    const rows = [];
    for (let r = 0; r < rounds; r++) {
      const order = ["native", ...engines];
      if (r % 2 === 1) order.reverse();
      const row = {};
      for (const which of order) row[which] = which === "native" ? runNative(count) : await runPage(browsers[which].browser, server, count);
      for (const engine of engines) {
        if (row.native.size !== row[engine].size) throw new Error(`the files differ: ${row.native.size} and ${row[engine].size} bytes`);
      }
      rows.push(row);
      console.log(`  round ${r + 1}: native ${row.native.seconds.toFixed(3)} s` + engines.map((e) => `, ${e} ${row[e].seconds.toFixed(3)} s ` +
        `(${(row[e].seconds / row.native.seconds).toFixed(2)}x, ${row[e].pageFps.toFixed(0)} frames/s, ${row[e].paintFps.toFixed(0)} painted)`).join(""));
    }
    console.log(`  native ${spread(rows.map((r) => r.native.seconds))} s`);
    for (const e of engines) {
      console.log(`  ${e}: ${spread(rows.map((r) => r[e].seconds))} s; page / native ${spread(rows.map((r) => r[e].seconds / r.native.seconds), 2)}; ` +
        `page's frames/s ${spread(rows.map((r) => r[e].pageFps), 0)}, of which the screen painted ${spread(rows.map((r) => r[e].paintFps), 0)}; ` +
        `renderer peak ${spread(rows.map((r) => r[e].renderer), 0)} MiB; WebAssembly memory ${spread(rows.map((r) => r[e].wasm), 0)} MiB`);
    }
    console.log(`  file ${rows[0].native.size} bytes; load average after: ${load()}`);
  }
} finally {
  for (const engine of engines) await browsers[engine].close();
  await server.close();
}
