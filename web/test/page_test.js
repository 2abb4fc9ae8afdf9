// web/test/page_test.js
// The page end to end in Debian's Chromium, headless, on a phone-sized
// touch screen (360x640 CSS pixels at a device pixel ratio of 2), on the
// game's own levels:
//   menu      the page loads, the game draws at the device's pixels and the
//             menu shows: the screenshot has sky at the top, the level at
//             the bottom and the header's white text in between;
//   start     a tap on Start starts the run (the analytics start event in
//             the page's trace, the play state);
//   aim       at level 1's first pack a drag moves the crosshair after the
//             finger, and holding the finger down fires: player bullets are
//             spawned;
//   autoplay  the page opened with ?autoplay=1 wins level 1 with the
//             autoplay player, which then taps Next (the level count stored);
//   reload    the page opened again keeps the stored money (stored before
//             the first load, plus the win's pay) and the level count, and
//             the menu moves on from level 1;
//   record    the page opened with ?record=1 shows "Save recording"; after a
//             tap on Start the session so far (the page's record hook) is an
//             input script with the seed, the frame time, the canvas's pixels,
//             the stored settings at the start and the tap's press and
//             release; the button downloads the same file;
//   tall      on a 1080x2340 phone (393x851 CSS pixels at 2.75) the canvas
//             has its pixels and the camera the wider field of view of a
//             tall screen (75 degrees) from the start; at 360x640, 60;
//   no webgl2 a browser without WebGL2 gets a clear message, not a blank page.
// The run's trace is the page's /trace.jsonl (the page passes --trace for
// ?trace=1); the scene is read through the page's dump hook. The menu, start
// and aim cases run on the real clock, so a slow machine plays fewer, longer
// frames there. The autoplay and reload cases open the page with
// ?fixed-dt=0.05: each drawn frame advances the game by exactly 1/20 s, so
// they play the same game on any machine, a slow one only taking longer.
// Every wait is bounded (RAILSHOT_BROWSER_SLOWNESS multiplies the bounds).
//
//   node page_test.js SITE_DIR [SCREENSHOT_DIR]
// Prints "N passed, N failed"; exit status 0 only when all passed.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const {VIEW, PREFS_FILE, PREFS_STORAGE_KEY, sleep, Failed, check, serve, launch, trace, object, component,
       cssPoint} = require("./page_kit");

const SITE = path.resolve(process.argv[2] || "");
const SHOTS = process.argv[3] ? path.resolve(process.argv[3]) : "";
const STORED_MONEY = 250;
// Game seconds per drawn frame in the cases that do not run on the real clock.
const FIXED_DT = "0.05";
// Seconds of every bound below are multiplied by this (a slow CI machine
// may set it above 1).
const SLOWNESS = Math.max(1, Number(process.env.RAILSHOT_BROWSER_SLOWNESS) || 1);

async function waitFor(what, fn, seconds) {
    const end = Date.now() + seconds * SLOWNESS * 1000;
    for (;;) {
        const v = await fn();
        if (v) return v;
        if (Date.now() > end) throw new Failed("timed out waiting for " + what + " (" + seconds * SLOWNESS + " s)");
        await sleep(250);
    }
}

// The page's screenshot as RGBA pixels, decoded by the page itself.
async function screenshotPixels(page, file) {
    const png = await page.screenshot({type: "png", encoding: "base64"});
    if (file) fs.writeFileSync(file, Buffer.from(png, "base64"));
    return page.evaluate(async (b64) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
        const c = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = c.getContext("2d");
        g.drawImage(bitmap, 0, 0);
        return {width: bitmap.width, height: bitmap.height,
                data: Array.from(g.getImageData(0, 0, bitmap.width, bitmap.height).data)};
    }, png);
}

// Pixels of a band (fractions of the picture) that pass `test(r, g, b)`,
// as a count and their centre in CSS pixels.
function pixelsWhere(img, x0, y0, x1, y1, test) {
    let n = 0, sx = 0, sy = 0;
    for (let y = Math.floor(y0 * img.height); y < Math.floor(y1 * img.height); ++y)
        for (let x = Math.floor(x0 * img.width); x < Math.floor(x1 * img.width); ++x) {
            const i = 4 * (y * img.width + x);
            if (test(img.data[i], img.data[i + 1], img.data[i + 2])) {
                ++n;
                sx += x;
                sy += y;
            }
        }
    const scale = img.width / VIEW.width;
    return {count: n, fraction: n / ((x1 - x0) * img.width * (y1 - y0) * img.height),
            x: n ? sx / n / scale : 0, y: n ? sy / n / scale : 0};
}
const isSky = (r, g, b) => b > 170 && b > r + 40;
const isWhite = (r, g, b) => r > 235 && g > 235 && b > 235;

// Opens `url` in `page` and waits for its first 60 frames (the page
// publishes its frame time then). The page's printed lines since are in
// page.railshotLines.
async function load(page, url) {
    page.railshotLines = [];
    await page.goto(url, {waitUntil: "load"});
    await waitFor("the first 60 frames of " + url.replace(/^.*\//, "/"),
                  () => page.evaluate(() => typeof Module.railshotFrameMs === "number"), 90);
}

// A new page; `before(page)` runs before it loads and may return what undoes it.
async function openPage(browser, url, before) {
    const page = await browser.newPage();
    page.railshotLines = [];
    const undo = before ? await before(page) : null;
    page.on("pageerror", (e) => console.log("page error: " + e.message));
    page.on("console", (m) => {
        page.railshotLines.push(m.text());
        if (m.type() === "error") console.log("page console: " + m.text());
    });
    await page.setViewport(VIEW);
    await load(page, url);
    if (undo) await undo();
    return page;
}

// The last value stored under `key` in the trace, or undefined.
function lastStored(t, key) {
    let value;
    for (const e of t)
        if (e.kind === "prefs" && e.key === key) value = e.value;
    return value;
}

// The crosshair's drag area: its Shooting fields and whether it is shown.
async function shootingArea(page) {
    const area = await object(page, "Start/UI/Progress/CrosshairArea");
    return {shown: area.activeInHierarchy, fields: component(area, "Shooting")};
}

// Taps a button of the UI where the scene has it (UI positions are canvas
// pixels, y up), once it is shown.
async function tapButton(page, buttonPath) {
    const button = await waitFor(buttonPath + " on screen", async () => {
        const b = await object(page, buttonPath);
        return b.activeInHierarchy ? b : null;
    }, 30);
    const at = await cssPoint(page, button.position);
    await page.touchscreen.tap(at.x, at.y);
}

async function main() {
    check(fs.existsSync(path.join(SITE, "railshot.wasm")), "no railshot.wasm in " + SITE + " (./web.sh builds it)");
    const server = await serve(SITE);
    const base = "http://127.0.0.1:" + server.address().port + "/";
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "railshot-page-"));
    const browser = await launch(profile);
    const results = [];
    const step = async (name, fn) => {
        const start = Date.now();
        try {
            await fn();
            results.push(true);
            console.log("PASS " + name + " (" + ((Date.now() - start) / 1000).toFixed(1) + " s)");
        } catch (e) {
            results.push(false);
            console.log("FAIL " + name + ": " + (e instanceof Failed ? e.message : e.stack));
            if (page) {
                // The trace's last lines, for the reader of the failure.
                const t = await trace(page).catch(() => []);
                for (const e of t.filter((e) => e.kind !== "destroy").slice(-12))
                    console.log("  trace: " + JSON.stringify(e).slice(0, 200));
            }
        }
    };
    let page = null;
    try {
        await step("menu", async () => {
            // Money stored by an earlier visit, in the browser's storage,
            // put there before the page's first script runs.
            page = await openPage(browser, base + "?trace=1&seed=1", async (p) => {
                const seed = await p.evaluateOnNewDocument((money, key) => {
                    if (location.protocol !== "http:") return;  // not the blank page before it
                    localStorage.setItem(key, JSON.stringify({CurrentMoney: money}));
                }, STORED_MONEY, PREFS_STORAGE_KEY);
                return () => p.removeScriptToEvaluateOnNewDocument(seed.identifier);
            });
            const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
            check(size[0] === 720 && size[1] === 1280, "canvas " + size + ", not the device's 720x1280 pixels");
            const t = await trace(page);
            check(t.some((e) => e.kind === "log" && e.text === "OnLoadMainMenu trigerred"), "no main-menu event");
            const header = component(await object(page, "Start/UI/Menu/Header"), "Text");
            check(header.text === "Level 1", "menu header " + JSON.stringify(header.text));
            const img = await screenshotPixels(page, SHOTS && path.join(SHOTS, "web-menu.png"));
            const sky = pixelsWhere(img, 0, 0, 1, 0.15, isSky);
            check(sky.fraction > 0.9, "the top of the page is not sky: " + sky.fraction.toFixed(2));
            const level = pixelsWhere(img, 0, 0.85, 1, 1, (r, g, b) => !isSky(r, g, b) && !isWhite(r, g, b));
            // The player's shield, a pale blue plate at the lower left, reads as
            // sky to this test: half the bottom band is enough to show the level.
            check(level.fraction > 0.5, "the bottom of the page is not the level: " + level.fraction.toFixed(2));
            const text = pixelsWhere(img, 0.2, 0.25, 0.8, 0.45, isWhite);
            check(text.count > 500, "no header text drawn (" + text.count + " white pixels)");
        });

        await step("start", async () => {
            check(page, "no page");
            await tapButton(page, "Start/UI/Menu/ButtonStart");
            const started = await waitFor("the start of the run", async () => {
                const t = await trace(page);
                return t.find((e) => e.kind === "analytics" && e.status === "start");
            }, 30);
            check(started.name === "1", "level " + started.name + " started, not 1");
            const state = component(await object(page, "Start/UI"), "UIManager").curState;
            check(state === "Play", "state " + state + " after the start button");
        });

        await step("aim", async () => {
            check(page, "no page");
            // Level 1 rides to its first pack; there the drag area takes the finger.
            await waitFor("the first pack (the drag area taking touches)", async () => {
                const area = await shootingArea(page);
                return area.shown && !area.fields.untouchable;
            }, 60);
            const crosshair = "Start/UI/Progress/CrosshairArea/Crosshair";
            // Its place on the screen: its world position, in canvas pixels.
            const before = (await object(page, crosshair)).position;
            const bullets = async () => (await trace(page)).filter((e) =>
                e.kind === "spawn" && /^Projectile/.test(e.name) && !/^ProjectileEnemy/.test(e.name)).length;
            const fired = await bullets();
            // Down in the middle, 60 CSS pixels right and 40 up, then held.
            await page.touchscreen.touchStart(180, 400);
            for (let i = 1; i <= 10; ++i) {
                await page.touchscreen.touchMove(180 + 6 * i, 400 - 4 * i);
                await sleep(30);
            }
            // The crosshair follows at the physics steps after the moves.
            const after = await waitFor("the crosshair to follow the drag", async () => {
                const p = (await object(page, crosshair)).position;
                return p[0] - before[0] > 40 ? p : null;
            }, 10).catch(async () => (await object(page, crosshair)).position);
            const held = await waitFor("bullets while the finger is held", async () => {
                const n = await bullets();
                return n >= fired + 2 ? n : 0;
            }, 30);
            if (SHOTS) await page.screenshot({path: path.join(SHOTS, "web-play.png")});
            await page.touchscreen.touchEnd();
            const dx = after[0] - before[0], dy = after[1] - before[1];
            // The drag is 120x80 device pixels (less the first move, which
            // only starts it); y is up in the game.
            check(dx > 40 && dy > 25 && dx > dy, "the crosshair moved by " + dx + "," + dy + " for a drag right and up");
            console.log("  crosshair moved " + dx.toFixed(0) + "," + dy.toFixed(0) + " px; " + (held - fired) +
                        " bullets spawned while held");
            const frame = await page.evaluate(() => [Module.railshotFrameMs, Module.railshotWorkMs]);
            console.log("  frame time " + frame[0].toFixed(1) + " ms (software WebGL), the game's own work " +
                        frame[1].toFixed(1) + " ms a frame");
        });

        let won = null;  // what the autoplay case stored
        await step("autoplay", async () => {
            check(page, "no page");
            // The same browser storage: the seeded money is still there, no
            // level is done yet.
            await load(page, base + "?autoplay=1&trace=1&seed=1&fixed-dt=" + FIXED_DT);
            const start = Date.now();
            // The autoplay player prints a line per attempt; it may need more
            // than one, and ends the run with an "autoplay:" line if it gives up.
            const line = await waitFor("the autoplay player to win level 1", async () => {
                const lines = page.railshotLines;
                const gaveUp = lines.find((l) => /^autoplay: /.test(l) || /^error: autoplay/.test(l));
                check(!gaveUp, "the autoplay player gave up: " + gaveUp);
                return lines.find((l) => /^level 1: won/.test(l));
            }, 300);
            for (const l of page.railshotLines.filter((l) => /^level \d+: /.test(l))) console.log("  " + l);
            // Every drawn frame was 1/20 s, whatever the page's frame rate.
            const lines = await trace(page);
            const last = lines[lines.length - 1];
            check(Math.abs(last.rt - last.frame * Number(FIXED_DT)) < 1e-3,
                  "frame " + last.frame + " at " + last.rt + " s of real time, not " + FIXED_DT + " s a frame");
            // It taps Next on the win screen: that stores the level count.
            const t = await waitFor("the level count stored after Next", async () => {
                const t = await trace(page);
                return t.some((e) => e.kind === "prefs" && e.key === "CurrentLevelCount" && e.value === 1) ? t : null;
            }, 60);
            won = {money: lastStored(t, "CurrentMoney"), count: lastStored(t, "CurrentLevelCount")};
            check(won.money > STORED_MONEY, "stored money " + won.money + " after a won level, from " + STORED_MONEY);
            const frame = await page.evaluate(() => [Module.railshotFrameMs, Module.railshotWorkMs]);
            console.log("  won in " + ((Date.now() - start) / 1000).toFixed(0) + " s of page time; frame time " +
                        frame[0].toFixed(1) + " ms, the game's own work " + frame[1].toFixed(1) + " ms a frame");
            check(/^level 1: won/.test(line), line);
        });

        await step("reload", async () => {
            check(page && won, "no won level to keep");
            // The page again, as a player opens it: no autoplay.
            await load(page, base + "?trace=1&seed=1&fixed-dt=" + FIXED_DT);
            const stored = JSON.parse(await page.evaluate((f) => FS.readFile(f, {encoding: "utf8"}), PREFS_FILE));
            check(stored.CurrentMoney === won.money, "stored money " + stored.CurrentMoney + ", not " + won.money);
            check(stored.CurrentLevelCount === 1, "stored level count " + stored.CurrentLevelCount);
            const header = component(await object(page, "Start/UI/Menu/Header"), "Text");
            // A relaunch with one level done shows "Level 2", the level the
            // start button plays, as the desktop does for the same stored
            // values; level 1 would mean lost progress.
            check(header.text === "Level 2", "menu header after the reload " + JSON.stringify(header.text));
        });

        await step("record", async () => {
            check(page, "no page");
            const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "railshot-record-"));
            const cdp = await page.target().createCDPSession();
            await cdp.send("Page.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
            await load(page, base + "?record=1&seed=1&fixed-dt=" + FIXED_DT);
            const shown = await page.evaluate(() => getComputedStyle(document.getElementById("save-recording")).display);
            check(shown === "block", "the save button is not shown with ?record=1 (display " + shown + ")");
            await tapButton(page, "Start/UI/Menu/ButtonStart");
            const script = await waitFor("the tap in the recording", async () => {
                const s = JSON.parse(await page.evaluate(() => UTF8ToString(Module._railshot_recorded_script())));
                return s.events.some((e) => e.pointer === "up") ? s : null;
            }, 30);
            const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
            check(script.seed === 1 && Math.abs(script.fixedDt - Number(FIXED_DT)) < 1e-6 && script.frames > 0,
                  "header " + JSON.stringify({seed: script.seed, fixedDt: script.fixedDt, frames: script.frames}));
            check(JSON.stringify(script.size) === JSON.stringify(size), "size " + script.size + ", canvas " + size);
            check(script.prefs.CurrentLevelCount === 1, "stored settings at the start " + JSON.stringify(script.prefs));
            const kinds = script.events.map((e) => e.pointer).join(",");
            check(/down.*up/.test(kinds), "the tap's press and release: " + kinds);
            await page.click("#save-recording");
            const file = path.join(downloads, "railshot-recording.json");
            const saved = await waitFor("the download", async () =>
                fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : null, 30);
            check(saved.seed === 1 && saved.events.length >= script.events.length, "the saved file " +
                  JSON.stringify(saved).slice(0, 200));
            fs.rmSync(downloads, {recursive: true, force: true});
        });

        await step("notch and sideways", async () => {
            check(page, "no page");
            const cdp = await page.target().createCDPSession();
            const rotateShown = () => page.evaluate(() => getComputedStyle(document.getElementById("rotate")).display);
            // A notch at the top and a home bar at the bottom: the canvas,
            // and so the HUD drawn in it, sits between them.
            await cdp.send("Emulation.setSafeAreaInsetsOverride", {insets: {top: 40, bottom: 20}});
            await load(page, base + "?seed=1");
            const box = await page.evaluate(() => {
                const r = Module.canvas.getBoundingClientRect();
                return [r.top, r.height];
            });
            check(box[0] === 40 && box[1] === VIEW.height - 60, "canvas at " + box + " inside insets 40 and 20");
            await waitFor("the framebuffer to follow the inset canvas", () => page.evaluate(
                (h) => Module.canvas.height === h, (VIEW.height - 60) * VIEW.deviceScaleFactor), 10);
            await cdp.send("Emulation.setSafeAreaInsetsOverride", {insets: {}});
            check(await rotateShown() === "none", "the rotate hint is shown upright");
            // A phone held sideways is asked to turn upright.
            await page.setViewport({...VIEW, width: VIEW.height, height: VIEW.width});
            check(await rotateShown() === "flex", "no rotate hint sideways");
            await page.setViewport(VIEW);
            check(await rotateShown() === "none", "the rotate hint stays after turning upright");
        });

        await step("tall phone", async () => {
            check(page, "no page");
            // The screen's shape sets the field of view as the scene is made:
            // a 1080x2340 phone (393x851 CSS pixels at 2.75) sees wider than
            // a 16:9 one, which keeps the scene's 60 degrees.
            const tall = {...VIEW, width: 393, height: 851, deviceScaleFactor: 2.75};
            const ratio = VIEW.deviceScaleFactor;
            for (const [view, pixels, fov] of [[tall, [1081, 2340], 75],
                                               [VIEW, [VIEW.width * ratio, VIEW.height * ratio], 60]]) {
                await page.setViewport(view);
                await load(page, base + "?seed=1");
                const [w, h, seen] = await page.evaluate(() => {
                    const cam = JSON.parse(UTF8ToString(Module._railshot_dump_scene())).objects
                        .find((o) => o.path === "Start/Main Camera");
                    return [Module.canvas.width, Module.canvas.height,
                            cam && cam.components.find((c) => c.type === "Camera").fields.fieldOfView];
                });
                check(w === pixels[0] && h === pixels[1], "canvas " + w + "x" + h + ", not " + pixels.join("x"));
                check(seen === fov, w + "x" + h + ": field of view " + seen + ", not " + fov);
            }
        });

        await step("no webgl2", async () => {
            const bare = fs.mkdtempSync(path.join(os.tmpdir(), "railshot-page-"));
            const plain = await launch(bare, ["--disable-webgl2"]);
            try {
                const p = await plain.newPage();
                await p.setViewport(VIEW);
                await p.goto(base, {waitUntil: "load"});
                const shown = await p.evaluate(() => {
                    const m = document.getElementById("message");
                    return getComputedStyle(m).display !== "none" ? m.textContent : "";
                });
                check(/WebGL2/.test(shown), "no message about WebGL2: " + JSON.stringify(shown));
                check(!(await p.evaluate(() => !!document.querySelector('script[src="railshot.js"]'))),
                      "the game was loaded anyway");
            } finally {
                await plain.close();
                fs.rmSync(bare, {recursive: true, force: true});
            }
        });
    } finally {
        await browser.close();
        server.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
    const passed = results.filter((r) => r).length;
    console.log(passed + " passed, " + (results.length - passed) + " failed");
    process.exit(passed === results.length ? 0 : 1);
}

main().catch((e) => {
    console.log("FAIL: " + (e instanceof Failed ? e.message : e.stack));
    console.log("0 passed, 1 failed");
    process.exit(1);
});
