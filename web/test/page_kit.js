// web/test/page_kit.js
// What the browser test and the screenshot script share: the phone-sized
// view, the site served on 127.0.0.1, Debian's Chromium launched headless on
// its software WebGL, the page's trace and scene.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require("puppeteer-core");

// 360x640 CSS pixels at a device pixel ratio of 2: a phone in portrait.
const VIEW = {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
// Where the page keeps the stored settings, in its file system and in the
// browser's storage.
const PREFS_FILE = "/home/web_user/.local/share/railshot/prefs.json";
const PREFS_STORAGE_KEY = "railshot:" + PREFS_FILE;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Failed extends Error {}
function check(condition, message) {
    if (!condition) throw new Failed(message);
}

// The site folder on 127.0.0.1 at a free port; names outside it are refused.
function serve(root) {
    const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                   ".data": "application/octet-stream"};
    const server = http.createServer((req, res) => {
        const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
        const file = path.join(root, name === "/" ? "index.html" : name);
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            res.writeHead(404);
            res.end();
            return;
        }
        res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream",
                            "Cache-Control": "no-store"});
        fs.createReadStream(file).pipe(res);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Chromium from RAILSHOT_CHROMIUM, else the first on PATH.
function findChromium() {
    if (process.env.RAILSHOT_CHROMIUM) return process.env.RAILSHOT_CHROMIUM;
    for (const dir of (process.env.PATH || "").split(":"))
        for (const name of ["chromium", "chromium-browser"]) {
            const p = path.join(dir, name);
            if (fs.existsSync(p)) return p;
        }
    throw new Failed("no chromium on PATH (scripts/install-web-deps.sh installs it)");
}

// Headless Chromium with its software WebGL (SwiftShader), quiet, with its
// profile in `dir`.
function launch(dir, extraArgs) {
    const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-default-apps",
                  "--disable-quic"];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // Chromium refuses root otherwise
    return puppeteer.launch({executablePath: findChromium(), headless: true, userDataDir: dir,
                             args: args.concat(extraArgs || []), protocolTimeout: 120000});
}

// The run's trace so far (?trace=1), one object per line.
async function trace(page) {
    const text = await page.evaluate(() => {
        try {
            return FS.readFile("/trace.jsonl", {encoding: "utf8"});
        } catch (e) {
            return "";
        }
    });
    return text.split("\n").filter((l) => l.trim()).map((l) => JSON.parse(l));
}

// The scene as the page's dump hook gives it.
async function scene(page) {
    return JSON.parse(await page.evaluate(() => UTF8ToString(Module._railshot_dump_scene())));
}

// One object of the scene, by path.
async function object(page, objectPath) {
    const found = (await scene(page)).objects.find((o) => o.path === objectPath);
    check(found, "no object " + objectPath + " in the scene");
    return found;
}

function component(obj, type) {
    const c = obj.components.find((c) => c.type === type);
    check(c, obj.path + " has no " + type);
    return c.fields;
}

// Where the main camera shows an object: canvas pixels, y up, and depth
// (null when the page knows no such object).
async function screenPoint(page, objectPath) {
    const text = await page.evaluate((p) => {
        const bytes = new TextEncoder().encode(p);
        const at = Module._malloc(bytes.length + 1);
        Module.HEAPU8.set(bytes, at);
        Module.HEAPU8[at + bytes.length] = 0;
        const out = UTF8ToString(Module._railshot_screen_point(at));
        Module._free(at);
        return out;
    }, objectPath);
    return text ? JSON.parse(text) : null;
}

// A canvas point (pixels, y up) in the page's CSS pixels (y down).
async function cssPoint(page, canvasPoint) {
    const [w, h] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    return {x: canvasPoint[0] * VIEW.width / w, y: (h - canvasPoint[1]) * VIEW.height / h};
}

// Puts into the page `railshotNewTraceEvents(w)`: the trace lines written
// since the last call, parsed, with `w.offset` and `w.rest` (a line not yet
// ended) kept in the caller's watcher; null while the trace file is not there.
// The picture tools' watchers call it once a frame.
async function installTraceTail(page) {
    await page.evaluate(() => {
        window.railshotNewTraceEvents = (w) => {
            let size = 0;
            try {
                size = FS.stat("/trace.jsonl").size;
            } catch (e) {
                return null;
            }
            if (size <= w.offset) return [];
            const s = FS.open("/trace.jsonl", "r");
            const bytes = new Uint8Array(size - w.offset);
            FS.read(s, bytes, 0, bytes.length, w.offset);
            FS.close(s);
            w.offset = size;
            const lines = (w.rest + new TextDecoder().decode(bytes)).split("\n");
            w.rest = lines.pop();
            return lines.map((l) => JSON.parse(l));
        };
    });
}

module.exports = {VIEW, PREFS_FILE, PREFS_STORAGE_KEY, sleep, Failed, check, serve, launch, trace, scene, object,
                  component, screenPoint, cssPoint, installTraceTail};
