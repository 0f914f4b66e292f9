// The browsers the page's tests run in, driven by puppeteer-core (which downloads no browser):
// Debian's chromium over the DevTools protocol and Debian's firefox-esr over WebDriver BiDi,
// both headless. CHROMIUM and FIREFOX choose other executables.
import puppeteer from "puppeteer-core";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";

export const ENGINES = ["chromium", "firefox"];

function onPath(names, variable, hint) {
  if (process.env[variable]) return process.env[variable];
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // Not this name: the next one.
    }
  }
  throw new Error(`no ${names[0]} on PATH (${hint}), or set ${variable}`);
}

const findChromium = () => onPath(["chromium", "chromium-browser"], "CHROMIUM", "scripts/deps.sh --web installs it");
const findFirefox = () => onPath(["firefox-esr", "firefox"], "FIREFOX", "scripts/deps.sh --web installs it");

// `engine`: "chromium" or "firefox". The browser's own downloads go to `downloads` (Firefox
// has one download folder for the whole browser; Chromium's tests choose one for each page).
// `prefs`: Firefox preferences beyond the tests' own.
export async function launchBrowser(engine = "chromium", { prefs = {} } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `quillborrow-${engine}-`));
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), `quillborrow-${engine}-downloads-`));
  let browser;
  if (engine === "chromium") {
    const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
      "--autoplay-policy=no-user-gesture-required"];
    // Chromium refuses to start as root with its sandbox.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    browser = await puppeteer.launch({
      executablePath: findChromium(), headless: true, userDataDir: profile, args,
      defaultViewport: { width: 1400, height: 1000 }, protocolTimeout: 120_000,
    });
  } else if (engine === "firefox") {
    browser = await puppeteer.launch({
      browser: "firefox", executablePath: findFirefox(), headless: true, userDataDir: profile,
      defaultViewport: { width: 1400, height: 1000 }, protocolTimeout: 120_000,
      extraPrefsFirefox: {
        "browser.download.dir": downloads, "browser.download.folderList": 2,
        "browser.download.useDownloadDir": true,
        "browser.download.always_ask_before_handling_new_types": false,
        "browser.helperApps.neverAsk.saveToDisk": "text/plain,application/octet-stream",
        "browser.download.start_downloads_in_tmp_dir": false,
        // No connections of its own to the world (this machine has none).
        "app.update.enabled": false, "browser.safebrowsing.malware.enabled": false,
        "browser.safebrowsing.phishing.enabled": false, "network.captive-portal-service.enabled": false,
        "network.connectivity-service.enabled": false, "datareporting.policy.dataSubmissionEnabled": false,
        ...prefs,
      },
    });
  } else {
    throw new Error(`no such engine: ${engine}`);
  }
  return {
    engine,
    browser,
    downloads,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
      fs.rmSync(downloads, { recursive: true, force: true });
    },
  };
}
