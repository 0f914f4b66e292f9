// The program in a web page beside the native program, on the same machine in the same run.
//
//   node bench/web_run.mjs [--rounds N] [COUNT...]     (5 rounds of 1000000 by default)
//
// Needs the web build (scripts/web.sh), the native program (build-release/quillborrow) and
// the tests' npm packages (tests/web, npm ci). For each count, every round runs the native
// program (the answers piped in, standard output to /dev/null, its file in a directory of its
// own) and the page (Debian's chromium, headless, a new page, the file in the Origin Private
// File System), in an order reversed every other round, with the same time of
// day for both, so that both write the same file. The page's time is from the key press that
// answers the count to the close of the file in the program's worker; the native program's is
// its whole run. Printed: the medians of both and of their ratio, with the range over the
// rounds; the page's own frames a second meanwhile (requestAnimationFrame) and how many of
// them painted the screen; the peak memory of the page's renderer process (VmHWM) and the
// program's WebAssembly memory; the load average before and after. Once, before the rounds:
// the start-up to the first prompt, from the page's navigation and from its load event, and the
// size of the WebAssembly, gzipped.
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
const counts = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--rounds") rounds = Number(args[++i]);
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

// The peak resident memory of the browser's renderer processes, in MiB.
async function rendererPeak(browser) {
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
  await page.goto(`${server.url}/?time=${TIME}.00`);
  await page.waitForFunction(() => window.quillborrow?.state.timings.firstPrompt, { timeout: 30000 });
  return { context, page };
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
const { browser, close } = await launchBrowser();
try {
  const wasm = fs.readFileSync(path.join(site, "quillborrow.wasm"));
  console.log(`WebAssembly: ${(wasm.length / 1024).toFixed(1)} KiB, ${(zlib.gzipSync(wasm, { level: 9 }).length / 1024).toFixed(1)} KiB gzipped`);
  const startups = [];
  for (let i = 0; i < Math.max(rounds, 5); i++) {
    const { context, page } = await openPage(browser, server);
    startups.push(await page.evaluate(() => {
      const t = window.quillborrow.state.timings;
      const navigation = performance.getEntriesByType("navigation")[0];
      return { fromNavigation: t.firstPrompt, fromLoad: t.firstPrompt - navigation.loadEventEnd };
    }));
    await context.close();
  }
  console.log(`start-up to the first prompt: ${spread(startups.map((s) => s.fromNavigation), 0)} ms from the navigation, ` +
    `${spread(startups.map((s) => s.fromLoad), 0)} ms from the load event`);
  for (const count of counts) {
    console.log(`\n${count} sentences, ${rounds} rounds; load average before: ${load()}`);
    const rows = [];
    for (let r = 0; r < rounds; r++) {
      const order = r % 2 === 0 ? ["native", "page"] : ["page", "native"];
      const row = {};
      for (const which of order) row[which] = which === "native" ? runNative(count) : await runPage(browser, server, count);
      if (row.native.size !== row.page.size) throw new Error(`the files differ: ${row.native.size} and ${row.page.size} bytes`);
      rows.push(row);
      console.log(`  round ${r + 1}: native ${row.native.seconds.toFixed(3)} s, page ${row.page.seconds.toFixed(3)} s ` +
        `(${(row.page.seconds / row.native.seconds).toFixed(2)}x), page ${row.page.pageFps.toFixed(0)} frames/s, ` +
        `${row.page.paintFps.toFixed(0)} painted, renderer ${row.page.renderer.toFixed(0)} MiB, wasm ${row.page.wasm.toFixed(0)} MiB`);
    }
    console.log(`  native ${spread(rows.map((r) => r.native.seconds))} s; page ${spread(rows.map((r) => r.page.seconds))} s; ` +
      `page / native ${spread(rows.map((r) => r.page.seconds / r.native.seconds), 2)}`);
    console.log(`  page's frames/s ${spread(rows.map((r) => r.page.pageFps), 0)}, of which the screen painted ${spread(rows.map((r) => r.page.paintFps), 0)}; ` +
      `renderer peak ${spread(rows.map((r) => r.page.renderer), 0)} MiB; WebAssembly memory ${spread(rows.map((r) => r.page.wasm), 0)} MiB; ` +
      `file ${rows[0].native.size} bytes`);
    console.log(`  load average after: ${load()}`);
  }
} finally {
  await close();
  await server.close();
}
