// A static file server for the built site, on 127.0.0.1 only. It sends the cross-origin
// isolation headers (COOP/COEP) that SharedArrayBuffer needs, unless told not to, as
// `python3 -m http.server` does not; `refuse` names paths it answers with 404 as if they were
// not there.
//
//   node tests/web/lib/server.mjs [PORT] [--no-isolation]
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { site } from "./paths.mjs";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".css": "text/css", ".wasm": "application/wasm", ".json": "application/json",
  ".txt": "text/plain; charset=utf-8", ".bin": "application/octet-stream",
  ".dat": "application/octet-stream", ".svg": "image/svg+xml", ".png": "image/png",
  ".ico": "image/x-icon", ".webmanifest": "application/manifest+json",
};

export function startServer({ port = 0, isolation = true, root = site, refuse = [] } = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let name = path.normalize(decodeURIComponent(url.pathname));
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile() || refuse.includes(url.pathname)) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
        return;
      }
      const headers = {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Content-Length": stat.size, "Cache-Control": "no-store",
      };
      if (isolation) {
        headers["Cross-Origin-Opener-Policy"] = "same-origin";
        headers["Cross-Origin-Embedder-Policy"] = "require-corp";
      }
      response.writeHead(200, headers);
      fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(port, "127.0.0.1", () => resolve({
      url: `http://127.0.0.1:${server.address().port}`,
      close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(done); }),
    }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const port = Number(process.argv.find((a) => /^\d+$/.test(a)) || 8437);
  const isolation = !process.argv.includes("--no-isolation");
  const served = await startServer({ port, isolation });
  console.log(`serving ${site} at ${served.url}/ (cross-origin isolation headers: ${isolation ? "sent" : "not sent"})`);
}
