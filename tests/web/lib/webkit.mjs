// WebKitGTK's MiniBrowser for the page's WebKit tests, driven by Debian's WebKitWebDriver with
// plain WebDriver calls: an X server of its own (Xvfb, on a display it finds free), a driver on
// a free port, and one browser session at a time. WebKitGTK shares memory with workers only
// with JSC_useSharedArrayBuffer=1 in its environment (`sharedMemory`).
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

export const MINIBROWSER = process.env.MINIBROWSER ||
  ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find((file) => fs.existsSync(file));

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// An X server on a display that nobody uses: Xvfb picks it and tells it.
async function startX() {
  const x = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let errors = "";
  x.stderr.on("data", (data) => { errors += data; });
  const display = await new Promise((resolve, reject) => {
    let told = "";
    x.stdio[3].on("data", (data) => {
      told += data;
      if (told.includes("\n")) resolve(told.trim());
    });
    x.on("error", reject);
    x.on("exit", (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
  return { display: `:${display}`, stop: () => x.kill() };
}

export class WebKit {
  static async start({ sharedMemory = true } = {}) {
    if (!MINIBROWSER) throw new Error("no WebKitGTK MiniBrowser (scripts/deps.sh --web installs webkit2gtk-driver)");
    const x = await startX();
    const port = await freePort();
    const home = fs.mkdtempSync(path.join(os.tmpdir(), "quillborrow-webkit-"));
    const env = { ...process.env, DISPLAY: x.display, HOME: home, XDG_CACHE_HOME: path.join(home, "cache"),
      XDG_DATA_HOME: path.join(home, "data"), XDG_CONFIG_HOME: path.join(home, "config") };
    if (sharedMemory) env.JSC_useSharedArrayBuffer = "1";
    else delete env.JSC_useSharedArrayBuffer;
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: ["ignore", "ignore", "pipe"] });
    const webkit = new WebKit(`http://127.0.0.1:${port}`, () => {
      driver.kill();
      x.stop();
      fs.rmSync(home, { recursive: true, force: true });
    });
    // The driver answers once it listens.
    for (let tries = 0; ; tries++) {
      try {
        await webkit.call("GET", "/status");
        break;
      } catch (error) {
        if (tries > 200) {
          webkit.stop();
          throw new Error(`WebKitWebDriver did not start: ${error.message}`);
        }
        await sleep(50);
      }
    }
    return webkit;
  }

  constructor(base, stop) {
    this.base = base;
    this.stopAll = stop;
    this.session = null;
  }

  async call(method, where, body) {
    const response = await fetch(this.base + where, {
      method, headers: { "Content-Type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${where}: ${JSON.stringify(answer.value ?? answer)}`);
    return answer.value;
  }

  async open() {
    const session = await this.call("POST", "/session", {
      capabilities: { alwaysMatch: {
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
        timeouts: { script: 60_000, pageLoad: 60_000 },
      } },
    });
    this.session = session.sessionId;
  }

  // Ends the browser the session started (a browser left over makes the driver refuse the
  // next session).
  async close() {
    if (!this.session) return;
    const id = this.session;
    this.session = null;
    await this.call("DELETE", `/session/${id}`).catch(() => {});
  }

  async stop() {
    await this.close();
    this.stopAll();
  }

  go(url) {
    return this.call("POST", `/session/${this.session}/url`, { url });
  }

  // Runs `script` (a function's source, called with `args`) in the page: its value.
  evaluate(script, ...args) {
    return this.call("POST", `/session/${this.session}/execute/sync`, {
      script: `return (${script}).apply(null, arguments);`, args,
    });
  }

  // The same for a function that returns a promise.
  evaluateAsync(script, ...args) {
    return this.call("POST", `/session/${this.session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        Promise.resolve((${script}).apply(null, [...arguments].slice(0, -1))).then(done, (e) => done({ failed: String(e) }));`,
      args,
    });
  }

  // Waits for `test` (a function's source) to hold in the page.
  async waitFor(test, { timeout = 30_000, what = test } = {}, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(test, ...args).catch(() => false);
      if (value) return value;
      if (Date.now() > deadline) {
        const screen = await this.evaluate(`() => window.quillborrow?.state && JSON.stringify(window.quillborrow.state)`).catch((e) => String(e));
        throw new Error(`waited ${timeout} ms for ${what}; the page: ${screen}`);
      }
      await sleep(50);
    }
  }

  // Types `text` into the element (WebDriver's own keys: "\uE007" is Enter).
  async type(selector, text) {
    const element = await this.call("POST", `/session/${this.session}/element`, { using: "css selector", value: selector });
    const id = Object.values(element)[0];
    await this.call("POST", `/session/${this.session}/element/${id}/value`, { text });
  }
}

export const ENTER = "\uE007";
