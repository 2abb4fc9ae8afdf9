// web/test/size_shots.js
// Pictures of the page at several screen sizes, for the README's "At other
// sizes": run by hand (scripts/size-shots.py --browser), not by the tests.
//
//   node size_shots.js SITE_DIR OUT_DIR [SIZE...]
//
// SIZE is CSSWxCSSH@RATIO (the page's CSS pixels and the device pixel
// ratio); the default sizes are a 540x960 phone at ratio 1, a 1080x2340
// phone (393x851 CSS pixels at 2.75) and a 1920x1080 desktop screen at 1
// with a mouse. For each it writes OUT_DIR/web-size-WxH-<moment>.png, WxH
// the canvas's device pixels rounded as the page's own name for the size
// (540x960, 1080x2340, 1920x1080):
//   menu   the main menu;
//   fight  level 1 under fire at 3 health of 5 (a player who never fires);
//   hint   level 1's first pack before the first touch, the hint whole;
//   pause  the pause screen, opened with the pause button at the first pack;
//   fail   level 1's fail screen;
//   slow   level 2's slow-motion pack (the autoplay player);
//   win    level 1's win screen (the autoplay player).
// Every drawn frame advances the game by 1/20 s (?fixed-dt=0.05), so the
// page plays the same game however slowly the software WebGL draws. The page
// calls a watcher after every frame, which reads the run's new trace lines
// and holds the game a set number of frames after a moment's line; this
// script takes the picture and lets it go on. A moment that does not come
// within its time is reported and left out (exit status 1).
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const {sleep, Failed, check, serve, launch, installTraceTail} = require("./page_kit");

const SITE = path.resolve(process.argv[2] || "");
const OUT = path.resolve(process.argv[3] || "");
const SIZES = process.argv.length > 4 ? process.argv.slice(4) : ["540x960@1", "393x851@2.75", "1920x1080@1"];
// Frames (of 1/20 s) from a moment's trace line to its picture: the hint
// and the bar read, the pause panel and the end screens moved in, the
// slow-motion vignette faded in; the win screen before the autoplay player
// taps Next, half a second after it shows.
const LATER = {hint: 10, fight: 10, pause: 12, slow: 12, win: 8, fail: 16};
// Seconds a page may take to reach every moment of one run.
const RUN_SECONDS = 900;

// The moments a run watches for: the trace line each follows (the n-th of
// its kind whose `key` equals `is`, starts with `startsWith` or is below
// `below`).
const IDLE_MOMENTS = [
    {name: "hint", n: 0, kind: "log", key: "text", startsWith: "Initialized EnemiesLeft"},
    // The view shakes on each hit; the second leaves 3 health of 5.
    {name: "fight", n: 1, kind: "shake", key: "object", is: "CameraFollow"},
    {name: "fail", n: 0, kind: "sound", key: "name", is: "fail_sting"},
];
const AUTOPLAY_MOMENTS = [
    {name: "win", n: 0, kind: "sound", key: "name", is: "win_sting"},
    {name: "slow", n: 0, kind: "timescale", key: "value", below: 1},
];

function parseSize(text) {
    const m = /^(\d+)x(\d+)@([\d.]+)$/.exec(text);
    check(m, "size " + text + " is not CSSWxCSSH@RATIO");
    const [w, h, ratio] = [Number(m[1]), Number(m[2]), Number(m[3])];
    // A desktop screen (wider than high) has a mouse; a phone is touched.
    const phone = h > w;
    return {view: {width: w, height: h, deviceScaleFactor: ratio, isMobile: phone, hasTouch: phone},
            name: Math.round(w * ratio / 10) * 10 + "x" + Math.round(h * ratio / 10) * 10};
}

// Puts the watcher into the page. Each moment is held `later` frames after
// its line; window.railshotWatch.held names the held moment, and
// `holdIn(name, frames)` asks for a hold that many frames from now.
async function watch(page, moments) {
    await installTraceTail(page);
    await page.evaluate((moments, later) => {
        const w = {due: [], held: null, frame: 0, offset: 0, rest: "", seen: {}, taken: new Set()};
        window.railshotWatch = w;
        w.holdIn = (name, frames) => w.due.push({name, frame: w.frame + frames});
        const matches = (m, e) => {
            if (e.kind !== m.kind || !(m.key in e)) return false;
            const v = e[m.key];
            if ("is" in m) return v === m.is;
            if ("startsWith" in m) return typeof v === "string" && v.startsWith(m.startsWith);
            return typeof v === "number" && v < m.below;
        };
        Module.railshotOnFrame = () => {
            ++w.frame;
            const events = window.railshotNewTraceEvents(w);
            if (!events) return;
            for (const e of events)
                for (const m of moments)
                    if (matches(m, e)) {
                        const count = (w.seen[m.name] || 0);
                        w.seen[m.name] = count + 1;
                        if (count === m.n) w.holdIn(m.name, later[m.name]);
                    }
            if (w.held) return;
            const i = w.due.findIndex((d) => d.frame <= w.frame);
            if (i < 0) return;
            w.held = w.due[i].name;
            w.due.splice(i, 1);
            Module.railshotHold = true;
        };
    }, moments, LATER);
}

async function held(page) {
    return page.evaluate(() => window.railshotWatch && window.railshotWatch.held);
}

async function release(page) {
    await page.evaluate(() => {
        window.railshotWatch.held = null;
        Module.railshotHold = false;
    });
}

// The centre of a UI object in CSS pixels (the canvas fills the page).
async function uiPoint(page, objectPath) {
    return page.evaluate((p) => {
        const objects = JSON.parse(UTF8ToString(Module._railshot_dump_scene())).objects;
        const o = objects.find((x) => x.path === p);
        if (!o || !o.activeInHierarchy) return null;
        const r = Module.canvas.getBoundingClientRect();
        return {x: r.left + o.position[0] * r.width / Module.canvas.width,
                y: r.top + (Module.canvas.height - o.position[1]) * r.height / Module.canvas.height};
    }, objectPath);
}

async function tap(page, size, objectPath) {
    const at = await uiPoint(page, objectPath);
    check(at, "no " + objectPath + " on the screen");
    if (size.view.hasTouch)
        await page.touchscreen.tap(at.x, at.y);
    else
        await page.mouse.click(at.x, at.y);
}

async function waitFor(what, fn, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const v = await fn();
        if (v) return v;
        if (Date.now() > end) throw new Failed("timed out waiting for " + what + " (" + seconds + " s)");
        await sleep(200);
    }
}

async function picture(page, size, moment, taken) {
    const file = path.join(OUT, "web-size-" + size.name + "-" + moment + ".png");
    await page.screenshot({path: file});
    taken.add(moment);
    console.log("  " + path.relative(process.cwd(), file));
}

async function open(browser, size, base, query) {
    const page = await browser.newPage();
    page.on("pageerror", (e) => console.log("  page error: " + e.message));
    await page.setViewport(size.view);
    await page.goto(base + "?trace=1&seed=1&fixed-dt=0.05" + query, {waitUntil: "load"});
    await waitFor("the menu", async () => (await uiPoint(page, "Start/UI/Menu/ButtonStart").catch(() => null)), 180);
    return page;
}

// A player who taps Start and never fires: the menu, the hint, a pause at
// the first pack, the bar at 3 health, the fail screen.
async function idleRun(browser, size, base, taken) {
    const page = await open(browser, size, base, "");
    await watch(page, IDLE_MOMENTS);
    await page.evaluate(() => window.railshotWatch.holdIn("menu", 20));
    const end = Date.now() + RUN_SECONDS * 1000;
    let paused = false;
    while (Date.now() < end && !taken.has("fail")) {
        const moment = await held(page);
        if (!moment) {
            await sleep(200);
            continue;
        }
        await picture(page, size, moment, taken);
        await release(page);
        if (moment === "menu") {
            await tap(page, size, "Start/UI/Menu/ButtonStart");
        } else if (moment === "hint") {
            // The pause button, then the pause screen a little later.
            await tap(page, size, "Start/UI/Progress/ButtonPause");
            await page.evaluate((n) => window.railshotWatch.holdIn("pause", n), LATER.pause);
            paused = true;
        } else if (moment === "pause" && paused) {
            await tap(page, size, "Start/UI/Pause/Screen/ButtonResume");
            paused = false;
        }
    }
    await page.close();
}

// The autoplay player: level 1's win screen, level 2's slow motion.
async function autoplayRun(browser, size, base, taken) {
    const page = await open(browser, size, base, "&autoplay=1");
    await watch(page, AUTOPLAY_MOMENTS);
    const end = Date.now() + RUN_SECONDS * 1000;
    while (Date.now() < end && !(taken.has("win") && taken.has("slow"))) {
        const moment = await held(page);
        if (!moment) {
            await sleep(200);
            continue;
        }
        await picture(page, size, moment, taken);
        await release(page);
    }
    await page.close();
}

async function shootSize(base, text) {
    const size = parseSize(text);
    console.log(size.name + " (" + text + "):");
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "railshot-size-shots-"));
    const browser = await launch(profile);
    const taken = new Set();
    try {
        await idleRun(browser, size, base, taken).catch((e) => console.log("  " + e.message));
        await autoplayRun(browser, size, base, taken).catch((e) => console.log("  " + e.message));
    } finally {
        await browser.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
    const missing = ["menu", "fight", "hint", "slow", "pause", "win", "fail"].filter((m) => !taken.has(m));
    if (missing.length) console.log("  " + size.name + ": no picture of " + missing.join(", "));
    return missing.length;
}

async function main() {
    check(fs.existsSync(path.join(SITE, "railshot.wasm")), "no railshot.wasm in " + SITE + " (./web.sh builds it)");
    check(process.argv[3], "usage: node size_shots.js SITE_DIR OUT_DIR [CSSWxCSSH@RATIO...]");
    fs.mkdirSync(OUT, {recursive: true});
    const server = await serve(SITE);
    const base = "http://127.0.0.1:" + server.address().port + "/";
    let missing = 0;
    try {
        for (const size of SIZES) missing += await shootSize(base, size);
    } finally {
        server.close();
    }
    console.log(missing ? missing + " pictures missing" : "every picture taken");
    process.exit(missing ? 1 : 0);
}

main().catch((e) => {
    console.log("size_shots: " + (e instanceof Failed ? e.message : e.stack));
    process.exit(1);
});
