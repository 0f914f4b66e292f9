// The page on a phone: Chromium's emulation of one (390 x 844 CSS pixels, three device pixels
// to one, touch), used with touch alone: a tap brings up the typing field, the answers come as a
// touch keyboard sends them (its text as input events, no key presses), the key bar's touch keys
// edit, the whole run, and the download is tapped.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { startServer } from "./lib/server.mjs";
import { launchBrowser } from "./lib/browser.mjs";
import { site, mustExist } from "./lib/paths.mjs";
import { checkPrograms, frozenTime } from "./lib/programs.mjs";
import { withPage, waitFor, waitForRow, row, download, nativeFile, linkSelector, WAIT } from "./lib/page_rig.mjs";

const TIME = frozenTime.split(" ")[1];
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

let server;
let browser;
before(async () => {
  mustExist(path.join(site, "quillborrow.wasm"), "build the page (scripts/web.sh)");
  checkPrograms();
  server = await startServer({});
  browser = await launchBrowser("chromium");
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// A tap in the middle of an element.
async function tap(page, selector) {
  const box = await (await page.waitForSelector(selector, { timeout: WAIT })).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

// What a touch keyboard sends for text: no key presses, the characters as input.
async function typeOnTouchKeyboard(page, text) {
  for (const character of text) await page.keyboard.sendCharacter(character);
}

describe("the page on an emulated phone, by touch alone", () => {
  it("fits the phone, types through the touch keyboard and the key bar, runs and downloads by taps", async () => {
    await withPage(browser, { url: server.url, query: `?time=${TIME}.00`, viewport: PHONE }, async (p) => {
      const { page } = p;
      const layout = await page.evaluate(() => ({
        screen: document.getElementById("screen").getBoundingClientRect().width,
        scrollWidth: document.documentElement.scrollWidth, width: innerWidth, touch: document.body.classList.contains("touch"),
        touchKeys: [...document.querySelectorAll("#keybar .touch-only")].filter((b) => b.offsetParent !== null).map((b) => b.textContent),
      }));
      assert.equal(layout.touch, true);
      assert.ok(layout.screen >= 0.85 * layout.width && layout.scrollWidth <= layout.width, JSON.stringify(layout));
      assert.deepEqual(layout.touchKeys, ["Esc", "Tab", "\u2190", "\u2192", "Home", "End", "Ins", "Del", "Ctrl-C"]);

      // Nothing has the focus until the screen is tapped; then the field that brings up the keyboard.
      await page.evaluate(() => document.activeElement.blur());
      await tap(page, "#screen");
      assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
      const field = await page.$eval("#typing", (e) => [e.getAttribute("autocapitalize"), e.spellcheck,
        e.getAttribute("autocorrect"), e.enterKeyHint]);
      assert.deepEqual(field, ["off", false, "off", "enter"]);

      await typeOnTouchKeyboard(page, "ut.txt");
      await tap(page, '#keybar button[data-key="Home"]');
      await tap(page, '#keybar button[data-key="Insert"]');  // insert, not overwrite
      await waitFor(page, () => window.quillborrow.cursor().shape === 2);
      await typeOnTouchKeyboard(page, "o");
      await tap(page, '#keybar button[data-key="End"]');
      await typeOnTouchKeyboard(page, "x");
      await page.keyboard.press("Backspace");  // a touch keyboard's Backspace and Enter are key presses
      await waitForRow(page, "tallennetaan: out.txt");
      assert.equal((await row(page, 16)).trimEnd(), "Tiedosto, johon lauseet tallennetaan: out.txt");
      assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
      await page.keyboard.press("Enter");
      await waitForRow(page, "OUT.TXT");
      await typeOnTouchKeyboard(page, "1000");
      await page.keyboard.press("Enter");
      await waitForRow(page, "Paina nappia");

      await page.waitForSelector(linkSelector("out.txt"), { timeout: WAIT });
      const link = await page.$eval(linkSelector("out.txt"), (a) => {
        const box = a.getBoundingClientRect();
        return { top: box.top, bottom: box.bottom, height: innerHeight };
      });
      assert.ok(link.top >= 0 && link.bottom <= link.height, `the link in view: ${JSON.stringify(link)}`);
      const done = new Promise((resolve) => p.cdp.on("Browser.downloadProgress", (e) => {
        if (e.state !== "inProgress") resolve(e.state);
      }));
      await tap(page, linkSelector("out.txt"));
      assert.equal(await done, "completed");
      assert.deepEqual(await download(p, "out.txt"), nativeFile("out.txt\n1000\n\n", "out.txt"));
      await tap(page, '#keybar button[data-key="Escape"]');  // any key ends the key wait
      await waitFor(page, () => window.quillborrow.state.phase === "ended");
      assert.equal((await page.evaluate(() => window.quillborrow.state)).exitCode, 0);
    });
  });
});
