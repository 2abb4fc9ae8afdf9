// web/test/shots.js
// Phone-sized pictures of the page, level by level, for the docs: run by
// hand (./web.sh --shots), not by the tests.
//
//   node shots.js SITE_DIR OUT_DIR [LEVEL...]    (default: every level)
//
// For each level N it writes OUT_DIR/level-N-<moment>.png:
//   start     the ride into the level, a moment after Start;
//   pack      the player stopped at a pack, under the enemies' fire;
//   headshot  a bullet of the player's striking an enemy's head;
//   barrel    a barrel blowing up;
//   win       the win screen.
// The level is reached by storing the count of levels done before the page
// loads; the autoplay player plays it. The page calls a watcher after every
// frame, which reads the new lines of the run's trace and holds the game at
// the frame of a moment; this script takes the picture and lets it go on.
// A barrel the autoplay player (who aims at heads) leaves standing is shot
// in a second run by this script itself: it drags the crosshair onto a
// barrel at the first pack and holds the finger down. A moment that does not
// come within its time is reported and left out.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const {VIEW, PREFS_STORAGE_KEY, sleep, Failed, check, serve, launch, scene, object, component, screenPoint,
       cssPoint, installTraceTail} = require("./page_kit");

const SITE = path.resolve(process.argv[2] || "");
const OUT = path.resolve(process.argv[3] || "");
const LEVELS = process.argv.slice(4).map(Number);
const MOMENTS = ["start", "pack", "headshot", "barrel", "win"];
// Frames after the trace line that the picture waits for: the effect grown,
// the enemy's bullet in the air.
const LATER = {start: 20, pack: 3, headshot: 1, barrel: 3};
// Real seconds from the printed win to its picture: the win panel has moved
// in, the autoplay player (who looks for half a second) has not tapped Next.
const WIN_PICTURE_SECONDS = 0.4;

async function waitFor(what, fn, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const v = await fn();
        if (v) return v;
        if (Date.now() > end) throw new Failed("timed out waiting for " + what + " (" + seconds + " s)");
        await sleep(100);
    }
}

// Puts the watcher into the page: it looks at each frame's new trace lines
// (and printed lines) for the moments still `wanted` and holds the game when
// one is due. window.railshotWatch.held names the held moment.
async function watch(page, level, wanted) {
    await installTraceTail(page);
    await page.evaluate((level, wanted, later, winSeconds) => {
        const w = {wanted: new Set(wanted), due: [], held: null, frame: 0, offset: 0, rest: "", started: false,
                   wonAt: 0};
        window.railshotWatch = w;
        const want = (name, frames) => {
            if (w.wanted.has(name) && !w.due.some((d) => d.name === name)) w.due.push({name, frame: w.frame + frames});
        };
        const look = (e) => {
            if (e.kind === "analytics" && e.status === "start" && e.name === String(level)) {
                w.started = true;
                want("start", later.start);
            }
            if (!w.started) return;
            if (e.kind === "spawn" && e.name === "ProjectileEnemy(Clone)") want("pack", later.pack);
            if (e.kind === "spawn" && e.name === "HitEffect(Clone)") want("headshot", later.headshot);
            if (e.kind === "log" && e.text === "Barrel hited") want("barrel", later.barrel);
        };
        Module.railshotOnFrame = () => {
            ++w.frame;
            const events = window.railshotNewTraceEvents(w);
            if (!events) return;
            for (const e of events) look(e);
            if (w.started && w.wanted.has("win") && !w.wonAt &&
                (window.railshotPrinted || []).some((l) => l.startsWith("level " + level + ": won")))
                w.wonAt = performance.now();
            if (w.held) return;
            if (w.wonAt && performance.now() - w.wonAt >= winSeconds * 1000) {
                w.held = "win";
            } else {
                const i = w.due.findIndex((d) => d.frame <= w.frame);
                if (i < 0) return;
                w.held = w.due[i].name;
                w.due.splice(i, 1);
            }
            Module.railshotHold = true;
        };
    }, level, wanted, LATER, WIN_PICTURE_SECONDS);
}

// Lets a held game go on; `taken` moments are wanted no more.
async function release(page, taken) {
    await page.evaluate((taken) => {
        const w = window.railshotWatch;
        if (taken) w.wanted.delete(w.held);
        w.held = null;
        Module.railshotHold = false;
    }, taken);
}

// The enemies' health, by path, and the gun's damage to a head and a body.
async function healths(page) {
    return page.evaluate(() => {
        const objects = JSON.parse(UTF8ToString(Module._railshot_dump_scene())).objects;
        const out = {enemies: {}, head: 0, body: 0};
        for (const o of objects)
            for (const c of o.components) {
                if (c.type === "Enemy") out.enemies[o.path] = c.fields._health;
                if (c.type === "Shooting") {
                    out.head = c.fields._headShotDamage;
                    out.body = c.fields._damage;
                }
            }
        return out;
    });
}

// Whether the hit held on was on a head: an enemy lost a head shot's damage
// since `before` (the gun does more to a head than to a body).
function hitIsHead(before, now) {
    if (!before || !(now.head > now.body)) return false;
    return Object.keys(now.enemies).some((p) => p in before.enemies &&
        before.enemies[p] - now.enemies[p] >= now.head - 1e-3);
}

async function picture(page, level, moment) {
    const file = path.join(OUT, "level-" + level + "-" + moment + ".png");
    await page.screenshot({path: file});
    console.log("  " + path.relative(process.cwd(), file));
}

async function load(page, url) {
    await page.goto(url, {waitUntil: "load"});
    await waitFor("the first 60 frames", () => page.evaluate(() => typeof Module.railshotFrameMs === "number"), 90);
}

// The autoplay player plays the level; the moments come as they come.
async function autoplayRun(page, base, level, taken) {
    await load(page, base + "?autoplay=1&trace=1&seed=1");
    await watch(page, level, MOMENTS);
    const end = Date.now() + 300 * 1000;
    let before = null;  // the enemies' health at the last look
    while (Date.now() < end && !taken.has("win")) {
        const held = await page.evaluate(() => window.railshotWatch.held);
        if (!held) {
            if (!taken.has("headshot")) before = await healths(page);
            const gaveUp = await page.evaluate(() => (window.railshotPrinted || []).find((l) => /^autoplay: /.test(l)));
            if (gaveUp) {
                console.log("  the autoplay player gave up: " + gaveUp);
                break;
            }
            await sleep(100);
            continue;
        }
        let keep = true;
        if (held === "headshot") {
            const now = await healths(page);
            keep = hitIsHead(before, now);
            before = now;
        }
        if (keep) {
            await picture(page, level, held);
            taken.add(held);
        }
        await release(page, keep);
    }
}

// Shoots a barrel at the first pack: the crosshair dragged onto each barrel
// on screen in turn, the finger held until one blows up.
async function barrelRun(page, base, level, taken) {
    await load(page, base + "?trace=1&seed=1");
    await watch(page, level, ["barrel"]);
    const start = await waitFor("the Start button", async () => {
        const b = await object(page, "Start/UI/Menu/ButtonStart");
        return b.activeInHierarchy ? b : null;
    }, 30);
    const at = await cssPoint(page, start.position);
    await page.touchscreen.tap(at.x, at.y);
    await waitFor("the first pack", async () => {
        const area = await object(page, "Start/UI/Progress/CrosshairArea");
        return area.activeInHierarchy && !component(area, "Shooting").untouchable;
    }, 90);
    const crosshairPath = "Start/UI/Progress/CrosshairArea/Crosshair";
    const barrels = (await scene(page)).objects.filter(
        (o) => o.activeInHierarchy && o.components.some((c) => c.type === "BarrelExplosion"));
    const [w, h] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    for (const barrel of barrels) {
        const p = await screenPoint(page, barrel.path);
        if (!p || p[2] <= 0 || p[0] < 0 || p[1] < 0 || p[0] > w || p[1] > h) continue;
        // Down in the middle; moves after the finger until the crosshair is
        // on the barrel (y is up in the game, down on the page).
        let finger = {x: VIEW.width / 2, y: VIEW.height / 2};
        await page.touchscreen.touchStart(finger.x, finger.y);
        for (let i = 0; i < 8; ++i) {
            const c = (await object(page, crosshairPath)).position;
            const b = await screenPoint(page, barrel.path);
            if (!b) break;
            const dx = (b[0] - c[0]) * VIEW.width / w, dy = -(b[1] - c[1]) * VIEW.height / h;
            if (Math.hypot(dx, dy) < 2) break;
            finger = {x: Math.min(VIEW.width - 1, Math.max(1, finger.x + dx)),
                      y: Math.min(VIEW.height - 1, Math.max(1, finger.y + dy))};
            await page.touchscreen.touchMove(finger.x, finger.y);
            await sleep(300);
        }
        const blown = await waitFor("a barrel blast", () => page.evaluate(() => window.railshotWatch.held), 12)
            .catch(() => null);
        if (blown) {
            await picture(page, level, "barrel");
            taken.add("barrel");
            await release(page, true);
            await page.touchscreen.touchEnd();
            return;
        }
        await page.touchscreen.touchEnd();
        await sleep(500);
    }
}

async function shootLevel(base, level) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "railshot-shots-"));
    const browser = await launch(profile);
    const taken = new Set();
    try {
        const page = await browser.newPage();
        page.on("pageerror", (e) => console.log("  page error: " + e.message));
        // Before every load: the levels before this one done, and the page's
        // printed lines kept where the watcher sees them.
        await page.evaluateOnNewDocument((done, key) => {
            if (location.protocol !== "http:") return;
            localStorage.setItem(key, JSON.stringify({CurrentLevelCount: done}));
            window.railshotPrinted = [];
            const log = console.log.bind(console);
            console.log = (...a) => {
                window.railshotPrinted.push(a.join(" "));
                log(...a);
            };
        }, level - 1, PREFS_STORAGE_KEY);
        await page.setViewport(VIEW);
        console.log("level " + level);
        await autoplayRun(page, base, level, taken).catch((e) => console.log("  " + e.message));
        if (!taken.has("barrel")) await barrelRun(page, base, level, taken).catch((e) => console.log("  " + e.message));
    } finally {
        await browser.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
    const missing = MOMENTS.filter((m) => !taken.has(m));
    if (missing.length) console.log("  level " + level + ": no picture of " + missing.join(", "));
    return missing.length;
}

async function main() {
    check(fs.existsSync(path.join(SITE, "railshot.wasm")), "no railshot.wasm in " + SITE + " (./web.sh builds it)");
    check(process.argv[3], "usage: node shots.js SITE_DIR OUT_DIR [LEVEL...]");
    fs.mkdirSync(OUT, {recursive: true});
    const server = await serve(SITE);
    const base = "http://127.0.0.1:" + server.address().port + "/";
    let levels = LEVELS;
    if (levels.length === 0) {
        // Every level of the start scene's catalogue.
        const text = fs.readFileSync(path.join(__dirname, "..", "..", "content", "scenes", "start.json"), "utf8");
        const count = (text.match(/"levels\/Level\d+"/g) || []).length;
        check(count > 0, "no levels in the start scene");
        levels = Array.from({length: count}, (_, i) => i + 1);
    }
    let missing = 0;
    try {
        for (const level of levels) missing += await shootLevel(base, level);
    } finally {
        server.close();
    }
    console.log(missing ? missing + " pictures missing" : "every picture taken");
}

main().catch((e) => {
    console.log("shots: " + (e instanceof Failed ? e.message : e.stack));
    process.exit(1);
});
