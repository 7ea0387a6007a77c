// The web build played in Debian's chromium, headless, from a page served on 127.0.0.1:
// start-up and the intro without any input (frames equal to the headless build's for the
// same keys), the way into a game, a worm that moves, settings that outlive a reload; the
// same on an emulated touch screen (swipes, taps, the buttons, the name typed through the
// text field), a hall-of-fame entry kept by a page closed right after it, a second visit
// without the server, and a quiet console.
// Usage: node tests/web/browser_test.js   (after ./build.sh web and the native build)
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {PNG} = require('pngjs');
const {chromium} = require('playwright-core');
const {serve} = require('./serve');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build-web/site');
const HEADLESS = path.join(ROOT, 'build/bin/tqworm-headless');
const SHOTS = path.join(ROOT, 'build-web/browser-test');
// Waits are for states, not for times: generous, since a busy 2-core machine is slow.
const STATE_MS = 90000;

// ---- The same keys in both builds ------------------------------------------------------

// Each stage is a screen that waits for keys: the browser presses them once its canvas
// shows the frame that the headless build shows at that point. Menus have a sound scope
// in their first 128 columns, which follows the music and is left out of the match.
const E = 'Enter', DOWN = 'ArrowDown', LEFT = 'ArrowLeft';
const STAGES = [
  {frame: 'intro', keys: [E]},
  {frame: 'story', keys: [E]},
  {frame: 'menu', scope: true, keys: [DOWN, E]},                       // SOUND SETUP
  {frame: 'sound', scope: true, keys: [DOWN, LEFT, LEFT]},             // music 48 -> 40
  {frame: 'sound-changed', scope: true, keys: [DOWN, DOWN, DOWN, DOWN, DOWN, E]},  // BACK
  {frame: 'menu-back', scope: true, keys: [DOWN, E]},
  {frame: 'sound-again', scope: true, keys: [DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, E]},
  {frame: 'menu-back2', scope: true, keys: [E]},                       // START GAME
  {frame: 'title', keys: [E, E, 'Escape']},  // the level, its start, leaving the game
  {frame: 'menu-after-game', scope: true, keys: [DOWN, DOWN, DOWN, DOWN, DOWN, DOWN]},
  {frame: 'menu-quit', scope: true, keys: [E]},                        // QUIT
];
const SCAN = {Enter: 0x1c, ArrowDown: 0x50, ArrowLeft: 0x4b, Escape: 0x01};

// The headless run: a shot at each stage, then its keys 100 ticks apart, and 300 ticks
// for the next screen to settle.
function headlessFrames(dir) {
  const lines = [];
  let tick = 5;
  for (const st of STAGES) {
    lines.push(`${tick} shot ${dir}/${st.frame}.png`);
    tick += 5;
    for (const k of st.keys) {
      lines.push(`${tick} key ${SCAN[k]}`);
      tick += 100;
    }
    tick += 300;
  }
  fs.writeFileSync(path.join(dir, 'script.txt'), lines.join('\n') + '\n');
  execFileSync(HEADLESS, ['--script', path.join(dir, 'script.txt'), '--max-ticks', String(tick)],
               {cwd: dir, stdio: ['ignore', 'ignore', 'inherit']});
  const frames = {};
  for (const st of STAGES)
    frames[st.frame] = PNG.sync.read(fs.readFileSync(path.join(dir, st.frame + '.png'))).data
                           .toString('base64');
  return frames;
}

// ---- Canvas probes -------------------------------------------------------------------------

// Pixels of the 640 x 480 canvas that differ from a frame (RGBA, base64).
async function differing(page, frame, fromX = 0) {
  return page.evaluate(([b64, fromX]) => {
    const c = document.getElementById('screen');
    const got = c.getContext('2d').getImageData(0, 0, 640, 480).data;
    const want = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    let n = 0;
    for (let i = 0; i < got.length; i += 4) {
      if ((i >> 2) % 640 < fromX) continue;
      if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) n++;
    }
    return n;
  }, [frame, fromX]);
}

async function pixel(page, x, y) {
  return page.evaluate(([x, y]) => Array.from(document.getElementById('screen')
      .getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), [x, y]);
}

// A cheap fingerprint of a canvas rectangle, to see whether it changes.
async function digest(page, x, y, w, h) {
  return page.evaluate(([x, y, w, h]) => {
    const d = document.getElementById('screen').getContext('2d').getImageData(x, y, w, h).data;
    let a = 1, b = 0;
    for (let i = 0; i < d.length; i++) {
      a = (a + d[i]) % 65521;
      b = (b + a) % 65521;
    }
    return b * 65536 + a;
  }, [x, y, w, h]);
}

async function until(what, check, page) {
  const end = Date.now() + STATE_MS;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last === true) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  await shot(page, 'failed-' + what.replace(/\W+/g, '-'));
  assert.fail(`${what}: not reached within ${STATE_MS / 1000} s (last: ${last})`);
}

async function untilStage(st) {
  await until(`the ${st.frame} frame`, async () => {
    const n = await differing(page, frames[st.frame], st.scope ? 128 : 0);
    return n === 0 || `${n} pixels differ`;
  }, page);
}

// Keys one at a time: the next goes only when the program has taken the last one, so
// that two never meet in one poll (where the game sees only the second).
async function press(keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await until(`the program taking ${k}`, async () =>
        (await page.evaluate(() => Module._web_queued())) === 0 || 'queued', page);
  }
}

const stage = (name) => STAGES.find((st) => st.frame === name);

async function notice(page) {
  return page.evaluate(() => {
    const n = document.getElementById('notice');
    return n.hidden ? '' : n.textContent;
  });
}

async function shot(page, name) {
  fs.mkdirSync(SHOTS, {recursive: true});
  await page.screenshot({path: path.join(SHOTS, name + '.png')});
}

// The stored "tq.cfg", read from the browser's IndexedDB the way the page keeps it.
async function storedSettings(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/tq.cfg');
      get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents) : null);
      get.onerror = () => reject(get.error);
    };
  }));
}

// ---- The run --------------------------------------------------------------------------------

let server, browser, context, page, frames, url;
let skipReason = '';
const problems = [];

before(async () => {
  fs.rmSync(SHOTS, {recursive: true, force: true});
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tqworm-web-'));
  frames = headlessFrames(dir);
  fs.rmSync(dir, {recursive: true, force: true});
  server = await serve(SITE);
  url = `http://127.0.0.1:${server.address().port}/`;
  try {
    browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true});
  } catch (e) {
    skipReason = 'chromium cannot run here: ' + String(e.message).split('\n')[0];
    console.log('# browser test skipped: ' + skipReason);
    return;
  }
  context = await browser.newContext({viewport: {width: 1024, height: 640}});
  // Headless chromium lets any page play sound: here an audio context starts suspended,
  // as a browser's usual rule has it, until the page resumes it.
  await context.addInitScript(() => {
    const AC = window.AudioContext;
    if (!AC) return;
    window.AudioContext = class extends AC {
      constructor(options) {
        super(options);
        this.suspend();
      }
    };
  });
  page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console: ' + m.text());
  });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Start-up and the intro need no key, click or touch.
async function startPage(p = page) {
  await p.goto(url);
  await until('the intro without any input', async () =>
      (await differing(p, frames.intro)) === 0 || await notice(p) || 'loading', p);
}

const hintShown = (p) => p.evaluate(() => !document.getElementById('hint').hidden);

test('the intro shows the same frame as the headless build, before any input', async (t) => {
  if (skipReason) return t.skip(skipReason);
  await startPage();
  await untilStage(stage('intro'));
  // Sound waits for the first key: the hint under the canvas says so, until that key.
  assert.ok(await hintShown(page), 'the hint about sound is shown');
  assert.strictEqual(await notice(page), '', 'nothing over the picture');
  // The logo: drawn from (184, 64), on a black screen.
  assert.notDeepStrictEqual(await pixel(page, 184 + 100, 64 + 20), [0, 0, 0]);
  assert.deepStrictEqual(await pixel(page, 180, 60), [0, 0, 0]);
  await shot(page, '1-intro');
});

// In the menus the scope beside the cursor follows the sound being played, so it moves
// only while the page plays sound.
async function scopeMoves() {
  const scope = () => digest(page, 0, 0, 128, 480);
  const first = await scope();
  await until('the scope moving with the sound', async () => (await scope()) !== first ||
      'the scope stands still', page);
}

test('keys lead through the story and the menus to the first level, frame for frame',
     async (t) => {
  if (skipReason) return t.skip(skipReason);
  for (const st of STAGES.slice(0, STAGES.indexOf(stage('title')))) {
    await untilStage(st);
    if (st.frame === 'story')
      await until('the hint gone with the first key', async () => !(await hintShown(page)) ||
          'the hint stays', page);
    if (st.frame === 'menu') await scopeMoves();
    if (st.frame === 'sound-changed') await shot(page, '2-sound-setup');
    await press(st.keys);
  }
  await untilStage(stage('title'));
  await shot(page, '3-title');
});

test('a key starts the level and the worm moves', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const scene = () => digest(page, 0, 0, 560, 480);
  const title = await scene();
  await press([E]);
  // The scene waits, drawn, for the key that starts the worm.
  let last = title;
  await until('the level waiting for its start', async () => {
    const now = await scene();
    const ready = now !== title && now === last;
    last = now;
    return ready || 'drawing';
  }, page);
  await press([E]);
  for (let step = 0; step < 3; step++) {
    const before = await scene();
    await until('a step of the worm', async () => (await scene()) !== before ||
        'the scene is unchanged', page);
  }
  await shot(page, '4-play');
  await press(['Escape']);
});

test('QUIT saves, and the setting is there after a reload', async (t) => {
  if (skipReason) return t.skip(skipReason);
  await untilStage(stage('menu-after-game'));
  await press(stage('menu-after-game').keys);
  await untilStage(stage('menu-quit'));
  // The program ends on this key: what it leaves queued stays there.
  await page.keyboard.press(E);
  await until('the end of the program', async () => {
    const text = await notice(page);
    return text.startsWith('The game has ended') || text || 'running';
  }, page);
  await shot(page, '5-ended');
  await page.reload();
  await startPage();
  await untilStage(stage('intro'));
  await press(stage('intro').keys);
  await untilStage(stage('story'));
  // A character from a key the page cannot place (an on-screen keyboard's, say) is a key
  // press all the same: the story goes on to the menu.
  await page.evaluate(() => {
    window.dispatchEvent(new KeyboardEvent('keydown', {key: 'ж', code: ''}));
    window.dispatchEvent(new KeyboardEvent('keyup', {key: 'ж', code: ''}));
  });
  await untilStage(stage('menu'));
  await press([DOWN, E]);
  // The sound page as the headless build shows it with music volume 40.
  await untilStage(stage('sound-again'));
  const cfg = await storedSettings(page);
  assert.ok(cfg, 'tq.cfg is kept in the browser');
  assert.strictEqual(cfg.length, 425);
  assert.strictEqual(cfg[419], 40, 'the music volume');
});

test('away from the page the picture stands still, and moves again with the focus',
     async (t) => {
  if (skipReason) return t.skip(skipReason);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const scope = () => digest(page, 0, 0, 128, 480);
  let last = await scope();
  await until('a still picture without the focus', async () => {
    await new Promise((r) => setTimeout(r, 500));
    const now = await scope();
    const still = now === last;
    last = now;
    return still || 'still moving';
  }, page);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await scopeMoves();
});

// A page of its own in a fresh context, with a feature of the browser taken away.
async function pageWithout(feature) {
  const ctx = await browser.newContext({viewport: {width: 1024, height: 640}});
  await ctx.addInitScript(`delete window.${feature};`);
  const p = await ctx.newPage();
  p.on('pageerror', (e) => problems.push('page error: ' + e.message));
  await p.goto(url);
  return p;
}

test('without WebAssembly the page says so', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const p = await pageWithout('WebAssembly');
  await until('the message', async () => (await notice(p)).includes('no WebAssembly') ||
      await notice(p), p);
  await p.context().close();
});

test('without Web Audio the page says so, and the game runs silent past its warning',
     async (t) => {
  if (skipReason) return t.skip(skipReason);
  const p = await pageWithout('AudioWorkletNode');
  await until('the message', async () => (await notice(p)).includes('without sound') ||
      await notice(p), p);
  // The start-up log (light grey) waits on its warning for a key; then the intro.
  await until('the intro after the warning', async () => {
    if ((await differing(p, frames.intro)) === 0) return true;
    const [r, g, b] = await pixel(p, 600, 400);
    if (r === 0xc0 && g === 0xc0 && b === 0xc0 && await p.evaluate(() => Module._web_queued()) === 0)
      await p.keyboard.press('Space');
    return 'start-up';
  }, p);
  assert.strictEqual(await notice(p), '', 'the message goes with the first key');
  await p.context().close();
});

// ---- A touch screen -------------------------------------------------------------------

// A phone held sideways: the canvas is smaller than 640 x 480 there, and smoothed.
let touch;  // {ctx, page, cdp}

async function touchPage(p) {
  p.on('console', (m) => {
    if (m.type() === 'error') problems.push('console (touch): ' + m.text());
  });
  p.on('pageerror', (e) => problems.push('page error (touch): ' + e.message));
  return {page: p, cdp: await p.context().newCDPSession(p)};
}

// Where a point of the 640 x 480 picture is on the page.
async function onCanvas(p, x, y) {
  return p.evaluate(([x, y]) => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [r.left + x * r.width / 640, r.top + y * r.height / 480];
  }, [x, y]);
}

// A finger drawn across the canvas from its middle by (dx, dy) picture pixels.
async function swipe(tp, dx, dy) {
  const [x0, y0] = await onCanvas(tp.page, 320, 240);
  const [x1, y1] = await onCanvas(tp.page, 320 + dx, 240 + dy);
  const touchAt = (type, x, y) => tp.cdp.send('Input.dispatchTouchEvent',
      {type, touchPoints: type === 'touchEnd' ? [] : [{x, y}]});
  await touchAt('touchStart', x0, y0);
  for (let i = 1; i <= 4; i++) await touchAt('touchMove', x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
  await touchAt('touchEnd', x1, y1);
  await taken(tp.page);
}

async function tapCanvas(tp) {
  const [x, y] = await onCanvas(tp.page, 320, 240);
  await tp.page.touchscreen.tap(x, y);
  await taken(tp.page);
}

async function tapButton(tp, code) {
  await tp.page.tap(`#touchbar button[data-code="${code}"]`);
  await taken(tp.page);
}

async function taken(p) {
  await until('the program taking the input', async () =>
      (await p.evaluate(() => Module._web_queued())) === 0 || 'queued', p);
}

async function untilFrame(p, name, scope) {
  await until(`the ${name} frame (touch)`, async () => {
    const n = await differing(p, frames[name], scope ? 128 : 0);
    return n === 0 || `${n} pixels differ`;
  }, p);
}

// Waits in the page for n steps of the worm: each changes the score.
async function steps(p, n) {
  await p.evaluate((n) => new Promise((resolve) => {
    const ctx = document.getElementById('screen').getContext('2d');
    const score = () => ctx.getImageData(560, 10, 80, 16).data.join();
    let last = score(), seen = 0;
    const look = () => {
      const now = score();
      if (now !== last) seen++;
      last = now;
      if (seen >= n) resolve();
      else requestAnimationFrame(look);
    };
    look();
  }), n);
}

// Whether the panel's score and time change within a second (they stand still while the
// game is paused or waits for its start).
async function panelMoves(p) {
  const panel = () => digest(p, 560, 0, 80, 100);
  const a = await panel();
  await new Promise((r) => setTimeout(r, 1000));
  return (await panel()) !== a;
}

test('on a touch screen: buttons instead of the key help, a fitting canvas, no scrolling',
     async (t) => {
  if (skipReason) return t.skip(skipReason);
  const ctx = await browser.newContext({viewport: {width: 900, height: 420}, hasTouch: true});
  touch = await touchPage(await ctx.newPage());
  touch.ctx = ctx;
  const p = touch.page;
  await startPage(p);
  const look = await p.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {w: r.width, h: r.height, bottom: r.bottom, buttons: shown('touchbar'),
            help: shown('bar'), smooth: document.getElementById('screen').classList.contains('smooth'),
            scroll: document.documentElement.scrollHeight > innerHeight,
            select: getComputedStyle(document.body).userSelect};
  });
  assert.ok(look.buttons && !look.help, 'the touch buttons replace the key help');
  assert.ok(look.w <= 900 && look.h < 420 && look.h >= 300, `the canvas fits: ${look.w} x ${look.h}`);
  assert.ok(look.smooth, 'smoothed below its own size');
  assert.ok(!look.scroll, 'nothing to scroll');
  assert.strictEqual(look.select, 'none');
  // Turned upright: still inside the screen.
  await p.setViewportSize({width: 420, height: 900});
  await until('the canvas fitting upright', async () => {
    const w = await p.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
    return (w <= 420 && w > 300) || `width ${w}`;
  }, p);
  await p.setViewportSize({width: 900, height: 420});
  await shot(p, '6-touch-intro');
});

test('on a touch screen: a tap selects, swipes move the menu highlight and steer the worm, ' +
     'the pause button pauses', async (t) => {
  if (skipReason || !touch) return t.skip(skipReason || 'no touch page');
  const p = touch.page;
  await tapCanvas(touch);
  await untilFrame(p, 'story');
  await tapCanvas(touch);
  await untilFrame(p, 'menu', true);
  // A swipe is the arrow of its direction, as the keyboard gives it: down moves the
  // highlight off START GAME, up brings it back.
  await p.evaluate(() => {
    window.tqSent = [];
    const key = Module._web_key;
    Module._web_key = (down, repeat, mods, cp) => {
      window.tqSent.push((down ? 'down ' : 'up ') + UTF8ToString(Module._web_key_name()));
      key(down, repeat, mods, cp);
    };
  });
  await swipe(touch, 0, 120);
  await until('the highlight moved by the swipe', async () =>
      (await differing(p, frames.menu, 128)) > 0 || 'the menu is unchanged', p);
  await swipe(touch, 0, -120);
  await untilFrame(p, 'menu', true);
  assert.deepStrictEqual(await p.evaluate(() => window.tqSent),
                         ['down ArrowDown', 'up ArrowDown', 'down ArrowUp', 'up ArrowUp']);
  await tapCanvas(touch);  // START GAME
  await untilFrame(p, 'title');
  await tapCanvas(touch);  // the level, waiting for its start
  await new Promise((r) => setTimeout(r, 1500));
  const lives = () => digest(p, 600, 114, 40, 16);
  const livesAtStart = await lives();
  await tapCanvas(touch);  // the worm runs
  // Run straight on, the worm leaves its face in less than a second; steered round a
  // small square (three steps a side, counted on the score) it stays on its first life.
  const turns = [[0, -150], [150, 0], [0, 150], [-150, 0]];  // up, right, down, left
  for (let i = 0; i < 12; i++) {
    await swipe(touch, ...turns[i % 4]);
    await steps(p, 3);
  }
  assert.strictEqual(await lives(), livesAtStart, 'no life lost while steered');
  assert.ok(await panelMoves(p), 'still running');
  await shot(p, '7-touch-play');

  // P on the button row: the picture stands still; a tap goes on.
  await tapButton(touch, 'KeyP');
  await until('the pause', async () => !(await panelMoves(p)) || 'the panel still moves', p);
  assert.ok(!(await panelMoves(p)), 'paused');
  await tapCanvas(touch);
  await until('play again after the pause', async () => await panelMoves(p) || 'still', p);
});

test('on a touch screen: the name typed through the text field is kept by a page closed ' +
     'right after it', async (t) => {
  if (skipReason || !touch) return t.skip(skipReason || 'no touch page');
  const p = touch.page;
  await tapButton(touch, 'Escape');  // out of the game with its score
  await untilFrame(p, 'menu-after-game', true);
  for (let i = 0; i < 4; i++) await swipe(touch, 0, 120);
  await tapCanvas(touch);  // HIGH SCORES: the score of the game left is offered
  const focused = () => p.evaluate(() => document.activeElement && document.activeElement.id);
  await until('the text field focused for the name', async () =>
      (await focused()) === 'type' || `focus on ${await focused()}`, p);
  // A device keyboard's characters come as text input, without keys of their own.
  await p.keyboard.insertText('THUMB');
  await taken(p);
  await tapCanvas(touch);  // Enter: the name is kept
  await until('the device keyboard put away', async () =>
      (await focused()) !== 'type' || 'still focused', p);
  await shot(p, '8-touch-name');
  await p.close();  // no QUIT: the page is simply closed

  const ctx = touch.ctx;
  touch = await touchPage(await ctx.newPage());
  await startPage(touch.page);
  const cfg = await storedSettings(touch.page);
  assert.ok(cfg, 'tq.cfg is kept in the browser');
  assert.strictEqual(Buffer.from(cfg.slice(0, 6)).toString('latin1'), 'THUMB\0');
  assert.ok(cfg[36] | cfg[37] << 8, 'with its score');
  await ctx.close();
});

// ---- Offline -----------------------------------------------------------------------------

test('after one visit the page loads and reaches the menu with the server gone', async (t) => {
  if (skipReason) return t.skip(skipReason);
  // A server of its own: another address, another service worker.
  const own = await serve(SITE);
  const ownUrl = `http://127.0.0.1:${own.address().port}/`;
  const ctx = await browser.newContext({viewport: {width: 1024, height: 640}});
  const p = await ctx.newPage();
  const errors = [];
  p.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  p.on('pageerror', (e) => errors.push(e.message));
  await p.goto(ownUrl);
  await until('the intro', async () => (await differing(p, frames.intro)) === 0 || 'loading', p);
  const kept = await p.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith('tqworm-')));
    return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
  });
  assert.deepStrictEqual(kept, ['/', '/icon-192.png', '/icon-32.png', '/icon-512.png',
                                '/index.html', '/manifest.webmanifest', '/tqworm.data',
                                '/tqworm.js', '/tqworm.wasm']);
  const manifest = await p.evaluate(async () => {
    const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = await Promise.all(m.icons.map(async (i) => {
      const r = await fetch(i.src);
      const img = await createImageBitmap(await r.blob());
      return `${i.sizes} ${img.width}x${img.height}`;
    }));
    return {name: m.name, short: m.short_name, display: m.display, orientation: m.orientation,
            background: m.background_color, icons};
  });
  assert.deepStrictEqual(manifest, {
    name: 'Torqual Rudo Vodedovev', short: 'Torqual', display: 'fullscreen',
    orientation: 'landscape', background: '#000000',
    icons: ['32x32 32x32', '192x192 192x192', '512x512 512x512']});

  own.close();
  own.closeAllConnections();
  await p.reload();
  await until('the intro without the server', async () =>
      (await differing(p, frames.intro)) === 0 || 'loading', p);
  await p.keyboard.press(E);
  await until('the story', async () => (await differing(p, frames.story)) === 0 || 'intro', p);
  await p.keyboard.press(E);
  await until('the main menu without the server', async () =>
      (await differing(p, frames.menu, 128)) === 0 || 'not yet', p);
  assert.ok(await p.evaluate(() => !!navigator.serviceWorker.controller), 'served by the worker');
  assert.deepStrictEqual(errors, []);
  await ctx.close();
});

test('the console shows no error', async (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepStrictEqual(problems, []);
});
