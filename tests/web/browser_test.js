// The web build played in Debian's chromium, headless, from a page served on 127.0.0.1:
// start-up and the intro without any input (frames equal to the headless build's for the
// same keys), the way into a game, a worm that moves, settings that outlive a reload; the
// same on an emulated touch screen (swipes, taps, the buttons, full screen with its
// buttons, REDEFINE KEYS binding nothing, the name typed through the text field in a
// browser that lets it take the focus only inside a tap), a hall-of-fame entry kept by a
// page closed right after it; the picture's size and its even pixels in the usual
// viewports and on phones; storage that is missing, blocked or silent; a first visit that
// downloads each file once, an edited file served fresh on the next visit, a second visit
// without the server, and a quiet console.
// Usage: node tests/web/browser_test.js [keyboard|touch|views|storage]   (after ./build.sh web
// and the native build; a part's name runs only that part)
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {PNG} = require('pngjs');
const {launchChromium, waitUntil} = require('./browser');
const {canvasDiffersFrom} = require('./frames');
const {serve} = require('./serve');
const {parts} = require('./parts');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build-web/site');
const HEADLESS = path.join(ROOT, 'build/bin/tqworm-headless');
const part = parts(['keyboard', 'touch', 'views', 'storage']);
const SHOTS = part.shots(path.join(ROOT, 'build-web/browser-test'));
const keyboardTest = part('keyboard'), touchTest = part('touch'), viewsTest = part('views'),
    storageTest = part('storage');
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
  {frame: 'farewell', keys: [E]},  // shown five seconds, or until a key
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
const differing = canvasDiffersFrom;

async function pixel(page, x, y) {
  return page.evaluate(([x, y]) => Array.from(document.getElementById('frame')
      .getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), [x, y]);
}

// A cheap fingerprint of a canvas rectangle, to see whether it changes.
async function digest(page, x, y, w, h) {
  return page.evaluate(([x, y, w, h]) => {
    const d = document.getElementById('frame').getContext('2d').getImageData(x, y, w, h).data;
    let a = 1, b = 0;
    for (let i = 0; i < d.length; i++) {
      a = (a + d[i]) % 65521;
      b = (b + a) % 65521;
    }
    return b * 65536 + a;
  }, [x, y, w, h]);
}

// Waits for check() to answer true; a screenshot of the page when it never does.
const until = (what, check, page) =>
  waitUntil(what, check, STATE_MS, () => shot(page, 'failed-' + what.replace(/\W+/g, '-')));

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
  ({browser, skipReason} = await launchChromium('browser test'));
  if (!browser) return;
  context = await browser.newContext({viewport: {width: 1280, height: 800}});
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

keyboardTest('the intro shows the same frame as the headless build, before any input',
             async (t) => {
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

keyboardTest('keys lead through the story and the menus to the first level, frame for frame',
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

keyboardTest('a key starts the level and the worm moves', async (t) => {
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

keyboardTest('QUIT saves, and the setting is there after a reload', async (t) => {
  if (skipReason) return t.skip(skipReason);
  await untilStage(stage('menu-after-game'));
  await press(stage('menu-after-game').keys);
  await untilStage(stage('menu-quit'));
  await press(stage('menu-quit').keys);
  await untilStage(stage('farewell'));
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

keyboardTest('away from the page the picture stands still, and moves again with the focus',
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

keyboardTest('without WebAssembly the page says so', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const p = await pageWithout('WebAssembly');
  await until('the message', async () => (await notice(p)).includes('no WebAssembly') ||
      await notice(p), p);
  await p.context().close();
});

keyboardTest('without Web Audio the page says so, and the game runs silent past its warning',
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

// A browser that lets a text field take the focus only inside a tap (or a click): a
// focus asked for at any other time is refused.
function onlyInsideATap() {
  let inTap = 0;
  for (const type of ['touchend', 'click']) {
    window.addEventListener(type, () => { inTap++; }, true);
    window.addEventListener(type, () => { inTap--; });
  }
  const focus = HTMLElement.prototype.focus;
  HTMLElement.prototype.focus = function(options) {
    if (inTap > 0 || !(this instanceof HTMLInputElement)) focus.call(this, options);
  };
}

// Where the picture, its box and the buttons (or the key help) are on the page, in CSS
// pixels, with the screen's pixel ratio.
async function layout(p) {
  return p.evaluate(() => {
    const r = (el) => {
      const b = el.getBoundingClientRect();
      return {left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width,
              height: b.height};
    };
    const bar = document.body.classList.contains('touch') ? 'touchbar' : 'bar';
    return {vw: innerWidth, vh: innerHeight, dpr: devicePixelRatio,
            canvas: r(document.getElementById('screen')),
            device: [document.getElementById('screen').width,
                     document.getElementById('screen').height],
            box: r(document.getElementById('box')), bar: r(document.getElementById(bar)),
            buttons: Array.from(document.querySelectorAll('#touchbar button'), (b) => ({
              ...r(b), text: b.textContent.trim(), svg: !!b.querySelector('svg')}))};
  });
}

function insideView(l) {
  const inside = (b) => b.left >= -0.5 && b.top >= -0.5 && b.right <= l.vw + 0.5 &&
                        b.bottom <= l.vh + 0.5;
  return inside(l.canvas) && inside(l.bar) && l.buttons.every((b) => !b.width || inside(b));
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
    const ctx = document.getElementById('frame').getContext('2d');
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

touchTest('on a touch screen: buttons beside the picture or under it, full screen with its ' +
          'buttons, no scrolling', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const ctx = await browser.newContext({viewport: {width: 844, height: 390}, hasTouch: true,
                                        isMobile: true});
  await ctx.addInitScript(onlyInsideATap);
  touch = await touchPage(await ctx.newPage());
  touch.ctx = ctx;
  const p = touch.page;
  await startPage(p);
  const look = () => p.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {buttons: shown('touchbar'), help: shown('bar'),
            scroll: document.documentElement.scrollHeight > innerHeight ||
                    document.documentElement.scrollWidth > innerWidth,
            select: getComputedStyle(document.body).userSelect,
            full: document.fullscreenElement === document.documentElement};
  });
  const before = await look();
  assert.ok(before.buttons && !before.help, 'the touch buttons replace the key help');
  assert.ok(!before.scroll, 'nothing to scroll');
  assert.strictEqual(before.select, 'none');
  const sideways = await layout(p);
  assert.ok(sideways.canvas.height >= 389 && sideways.bar.left >= sideways.canvas.right - 1,
            `sideways the picture takes the height, the buttons beside: ${JSON.stringify(sideways)}`);
  // Full screen takes the page with its buttons; the same button leaves it.
  await p.tap('#full-touch');
  await until('full screen', async () => (await look()).full || 'not full screen', p);
  const full = await look();
  assert.ok(full.buttons, 'the buttons stay in full screen');
  assert.ok(insideView(await layout(p)), 'every button on the screen');
  await shot(p, '6-touch-full-screen');
  await p.tap('#full-touch');
  await until('full screen left', async () => !(await look()).full || 'still full screen', p);
  // Turned upright: the picture takes the width, the buttons sit under it.
  await p.setViewportSize({width: 390, height: 844});
  await until('the picture upright', async () => {
    const l = await layout(p);
    return (l.canvas.width >= 389 && l.bar.top >= l.canvas.bottom - 1) || JSON.stringify(l);
  }, p);
  await p.setViewportSize({width: 844, height: 390});
  await shot(p, '6-touch-intro');
});

touchTest('on a touch screen: a tap selects, swipes move the menu highlight and steer the worm, ' +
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

  // REDEFINE KEYS binds nothing from taps, swipes or the buttons; it says that it needs a
  // keyboard, and the Esc button leaves it (the worm is steered with the same keys below).
  await swipe(touch, 0, 120);
  await swipe(touch, 0, 120);
  await tapCanvas(touch);  // KEYBOARD SETUP, drawn with the highlight on CONTROL TYPE
  await new Promise((r) => setTimeout(r, 500));
  const right = () => digest(p, 128, 0, 512, 480);
  const keyboardPage = await right();
  const labels = () => digest(p, 456, 216, 184, 200);  // where the steps' labels would go
  const labelsBefore = await labels();
  await swipe(touch, 0, 120);
  await tapCanvas(touch);  // REDEFINE KEYS
  const says = () => digest(p, 432, 168, 208, 40);
  const saysBefore = await says();
  await until('the page saying it needs a keyboard', async () =>
      (await says()) !== saysBefore || 'nothing said', p);
  for (let i = 0; i < 3; i++) await tapCanvas(touch);
  await swipe(touch, 0, 120);
  await swipe(touch, 120, 0);
  for (const code of ['KeyP', 'KeyT', 'KeyA', 'KeyZ']) await tapButton(touch, code);
  await new Promise((r) => setTimeout(r, 500));
  assert.strictEqual(await labels(), labelsBefore, 'no step was shown, no key bound');
  await tapButton(touch, 'Escape');
  await until('the keyboard setup page again', async () =>
      (await right()) === keyboardPage || 'not yet', p);
  for (let i = 0; i < 3; i++) await swipe(touch, 0, 120);
  await tapCanvas(touch);  // BACK
  await untilFrame(p, 'menu', true);

  await tapCanvas(touch);  // START GAME
  await untilFrame(p, 'title');
  await tapCanvas(touch);  // the level, waiting for its start
  await new Promise((r) => setTimeout(r, 1500));
  // The T button toggles training before the start: its mark in the corner, then gone.
  const mark = async () => (await pixel(p, 0, 0)).some((c) => c !== 0);
  await tapButton(touch, 'KeyT');
  await until('the training mark', async () => await mark() || 'no mark', p);
  await tapButton(touch, 'KeyT');
  await until('training off again', async () => !(await mark()) || 'the mark stays', p);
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

touchTest('on a touch screen: the name typed through the text field is kept by a page closed ' +
          'right after it', async (t) => {
  if (skipReason || !touch) return t.skip(skipReason || 'no touch page');
  const p = touch.page;
  await tapButton(touch, 'Escape');  // out of the game with its score
  await untilFrame(p, 'menu-after-game', true);
  for (let i = 0; i < 4; i++) await swipe(touch, 0, 120);
  // HIGH SCORES: the score of the game left is offered. Chosen with a key here, so that
  // the entry begins outside any tap, as it does after GAME OVER.
  await p.keyboard.press(E);
  await taken(p);
  const focused = () => p.evaluate(() => document.activeElement && document.activeElement.id);
  const tapNotice = () => p.evaluate(() => {
    const n = document.getElementById('notice');
    return !n.hidden && n.classList.contains('tap') ? n.textContent : '';
  });
  // This browser lets the field take the focus only inside a tap: the entry begins
  // without it, and the page's notice asks for the tap.
  await until('the notice to tap', async () => (await tapNotice()).includes('Tap here') ||
      `focus on ${await focused()}`, p);
  await shot(p, '8-touch-tap-to-type');
  await p.evaluate(() => { window.tqSent = []; });
  // A tap on the picture brings up the keyboard; it is no Enter.
  await tapCanvas(touch);
  assert.strictEqual(await focused(), 'type', 'a tap on the picture focuses the field');
  // The keyboard put away by the player: the notice comes back, and a tap on it is the
  // one that focuses the field.
  await p.evaluate(() => document.getElementById('type').blur());
  await until('the notice again', async () => (await tapNotice()).includes('Tap here') ||
      'no notice', p);
  await p.tap('#notice');
  assert.strictEqual(await focused(), 'type', 'the tap on the notice focuses the field');
  assert.strictEqual(await tapNotice(), '', 'the notice goes with the focus');
  // A device keyboard's characters come as text input, without keys of their own; its
  // Enter keeps the name.
  await p.keyboard.insertText('THUMB');
  await taken(p);
  await p.keyboard.press('Enter');
  await taken(p);
  await until('the device keyboard put away', async () =>
      (await focused()) !== 'type' || 'still focused', p);
  const sent = await p.evaluate(() => window.tqSent.filter((k) => k.startsWith('down ')));
  assert.deepStrictEqual(sent, ['down ', 'down ', 'down ', 'down ', 'down ', 'down Enter'],
                         'five characters, then the one Enter');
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

// ---- The picture's size ----------------------------------------------------------------

// A test pattern drawn into the program's picture and shown at once: single columns
// alternating black and white on rows 100..139, single rows alternating on rows 150..189,
// both over columns 100..539.
async function showPattern(p) {
  await p.evaluate(() => {
    const g = document.getElementById('frame').getContext('2d');
    for (let x = 100; x < 540; x++) {
      g.fillStyle = x % 2 ? '#fff' : '#000';
      g.fillRect(x, 100, 1, 40);
    }
    for (let y = 150; y < 190; y++) {
      g.fillStyle = y % 2 ? '#fff' : '#000';
      g.fillRect(100, y, 440, 1);
    }
    Module.fit();
  });
}

// The widths of the pattern's columns (or heights of its rows) in screen pixels, from a
// screenshot: runs of light and dark along a line through it, less the two at its ends;
// and how crisp the line is: the mean distance of its pixels from mid-grey, 1 for black
// and white alone (nearest neighbour), about 0.5 for plain smooth scaling, 0.72 to 0.83
// when only the edges between two picture pixels are blended.
function runs(png, l, across) {
  const k = l.dpr, c = l.canvas;
  const sx = c.width / 640, sy = c.height / 480;
  const level = (x, y) => {
    const i = (y * png.width + x) * 4;
    return (png.data[i] + png.data[i + 1] + png.data[i + 2]) / (3 * 255);
  };
  const line = [];
  if (across) {
    const y = Math.round((c.top + 120 * sy) * k);
    for (let x = Math.round((c.left + 101 * sx) * k); x < Math.round((c.left + 539 * sx) * k); x++)
      line.push(level(x, y));
  } else {
    const x = Math.round((c.left + 320 * sx) * k);
    for (let y = Math.round((c.top + 151 * sy) * k); y < Math.round((c.top + 189 * sy) * k); y++)
      line.push(level(x, y));
  }
  const out = [];
  let n = 1;
  for (let i = 1; i < line.length; i++) {
    if ((line[i] > 0.5) === (line[i - 1] > 0.5)) {
      n++;
    } else {
      out.push(n);
      n = 1;
    }
  }
  out.shift();  // the first run starts mid-pixel; the last one never ends
  out.crisp = line.reduce((a, v) => a + Math.abs(v - 0.5) * 2, 0) / line.length;
  return out;
}

// Viewports of the usual laptops and desktops (also a 1920 x 1080 screen at 125 % and at
// 150 %), and phones upright and sideways (at three screen pixels to a CSS pixel, as
// phones have them); then the page's other choices.
const VIEWS = [
  {w: 1280, h: 800}, {w: 1366, h: 768}, {w: 1920, h: 960},
  {w: 1536, h: 864, dpr: 1.25}, {w: 1280, h: 720, dpr: 1.5},
  {w: 390, h: 844, phone: true}, {w: 844, h: 390, phone: true}, {w: 360, h: 740, phone: true},
  {w: 640, h: 360, phone: true},
  // Whole steps only: the sizes of old (the largest whole multiple that fits the room).
  {w: 1366, h: 768, mode: 'whole', size: [640, 480]},
  {w: 1920, h: 960, mode: 'whole', size: [640, 480]},
  {w: 1920, h: 1200, mode: 'whole', size: [1280, 960]},
  {w: 1366, h: 768, mode: 'stretch'},
];

viewsTest('the picture fills the window at 4:3 with even pixels; phones keep the buttons beside ' +
          'or under it, each with its glyph', async (t) => {
  if (skipReason) return t.skip(skipReason);
  for (const v of VIEWS) {
    const name = `${v.w}x${v.h}${v.dpr ? '@' + v.dpr : ''}${v.mode ? '-' + v.mode : ''}`;
    const ctx = await browser.newContext({
      viewport: {width: v.w, height: v.h}, deviceScaleFactor: v.dpr || 1,
      ...(v.phone ? {hasTouch: true, isMobile: true, deviceScaleFactor: 3} : {})});
    if (v.mode) await ctx.addInitScript(`localStorage.setItem('tqworm-scale', '${v.mode}')`);
    const p = await ctx.newPage();
    const errors = [];
    p.on('pageerror', (e) => errors.push(e.message));
    await startPage(p);
    await showPattern(p);
    const l = await layout(p);
    const png = PNG.sync.read(await p.screenshot());
    fs.mkdirSync(SHOTS, {recursive: true});
    fs.writeFileSync(path.join(SHOTS, `view-${name}.png`), PNG.sync.write(png));
    const cols = runs(png, l, true), rows = runs(png, l, false);
    const [dw, dh] = l.device;
    const fill = Math.max(l.canvas.height / l.vh, l.canvas.width / l.vw);
    console.log(`# ${name}: picture ${l.canvas.width} x ${l.canvas.height} CSS px ` +
                `(${(100 * l.canvas.height / l.vh).toFixed(1)} % of the height, ` +
                `${(100 * l.canvas.width / l.vw).toFixed(1)} % of the width), ` +
                `${dw} x ${dh} screen px; columns ${Math.min(...cols)}..${Math.max(...cols)}, ` +
                `rows ${Math.min(...rows)}..${Math.max(...rows)} screen px; crispness ` +
                `${cols.crisp.toFixed(2)} across, ${rows.crisp.toFixed(2)} down`);
    const what = `${name}: ${JSON.stringify(l.canvas)}`;
    if (v.mode === 'stretch') {
      assert.ok(Math.abs(l.canvas.width - l.box.width) <= 1 &&
                Math.abs(l.canvas.height - l.box.height) <= 1, `stretched over the room: ${what}`);
    } else {
      assert.ok(Math.abs(dw / dh - 4 / 3) < 0.01, `4:3: ${what}`);
      if (v.size) assert.deepStrictEqual([l.canvas.width, l.canvas.height], v.size, what);
      else assert.ok(fill >= 0.9, `fills ${(100 * fill).toFixed(1)} %: ${what}`);
    }
    // Every picture pixel as wide (and as high) as the next, to one screen pixel.
    const even = (list, scale) => list.length > 20 && Math.max(...list) - Math.min(...list) <= 1 &&
        Math.abs(list.reduce((a, b) => a + b, 0) / list.length - scale) < 0.15;
    assert.ok(even(cols, dw / 640), `${name}: columns ${cols.join(' ')}`);
    assert.ok(even(rows, dh / 480), `${name}: rows ${rows.join(' ')}`);
    assert.ok(cols.crisp >= 0.65 && rows.crisp >= 0.65,
              `${name}: sharp pixels (${cols.crisp}, ${rows.crisp})`);
    assert.ok(insideView(l), `${name}: everything on the screen ${JSON.stringify(l)}`);
    assert.ok(await p.evaluate(() => document.documentElement.scrollHeight <= innerHeight &&
                                     document.documentElement.scrollWidth <= innerWidth),
              `${name}: nothing to scroll`);
    if (v.phone) {
      if (v.w > v.h) {
        assert.ok(l.canvas.height >= l.vh - 1, `${name}: the whole height`);
        assert.ok(l.bar.left >= l.canvas.right - 1, `${name}: the buttons beside the picture`);
      } else {
        assert.ok(l.canvas.width >= l.vw - 1, `${name}: the whole width`);
        assert.ok(l.bar.top >= l.canvas.bottom - 1, `${name}: the buttons under the picture`);
      }
      // Seven buttons, side by side without overlapping, each with plain text or a
      // drawing of its own (no character a font may lack).
      assert.strictEqual(l.buttons.length, 7);
      for (const b of l.buttons) {
        assert.ok(b.svg || /^[A-Za-z]+$/.test(b.text), `${name}: the glyph of "${b.text}"`);
        assert.ok(b.width >= 30 && b.height >= 28, `${name}: "${b.text}" big enough to tap`);
      }
      for (let i = 1; i < l.buttons.length; i++) {
        const a = l.buttons[i - 1], b = l.buttons[i];
        assert.ok(a.right <= b.left + 0.5 || a.bottom <= b.top + 0.5, `${name}: apart`);
      }
      assert.ok(l.buttons.some((b) => b.text === 'T'), 'the training button');
      // Every button but full screen tapped: no page error.
      for (const code of ['Escape', 'KeyP', 'ShiftLeft', 'KeyA', 'KeyZ', 'KeyT'])
        await p.tap(`#touchbar button[data-code="${code}"]`);
      await p.tap('#full-touch');
      await p.tap('#full-touch');
      await taken(p);
    }
    if (v === VIEWS[0]) {
      // The choice on the page: whole steps at once, and still after a reload.
      const width = () => p.evaluate(() =>
          document.getElementById('screen').getBoundingClientRect().width);
      await p.selectOption('#scale', 'whole');
      await until('whole steps chosen', async () => (await width()) === 640 || await width(), p);
      await p.reload();
      await startPage(p);
      assert.strictEqual(await width(), 640, 'the choice remembered');
      assert.strictEqual(await p.inputValue('#scale'), 'whole');
    }
    assert.deepStrictEqual(errors, [], name);
    await ctx.close();
  }
});

// ---- Loading and storage -----------------------------------------------------------------

// Storage the browser refuses: none at all, an open that throws (blocked by the user's
// settings), and one that never answers.
const NO_STORAGE = [
  {what: 'no IndexedDB', init: 'delete window.indexedDB;'},
  {what: 'blocked', init: `Object.defineProperty(window, 'indexedDB', {value: {open() {
     throw new DOMException('The user denied permission', 'SecurityError'); }}});`},
  {what: 'never answering', init: `Object.defineProperty(window, 'indexedDB', {value: {open() {
     return {}; }}});`},
];

storageTest('without storage the game plays, the page says once that nothing is kept, and the ' +
            'name entry says so too', async (t) => {
  if (skipReason) return t.skip(skipReason);
  for (const [i, c] of NO_STORAGE.entries()) {
    const ctx = await browser.newContext({viewport: {width: 1024, height: 640}});
    await ctx.addInitScript(c.init);
    const p = await ctx.newPage();
    const errors = [];
    p.on('pageerror', (e) => errors.push(e.message));
    await p.goto(url);
    await until(`the intro (${c.what})`, async () =>
        (await differing(p, frames.intro)) === 0 || await notice(p) || 'black', p);
    assert.match(await notice(p), /keeps no files/, c.what);
    await p.keyboard.press(E);
    await until('the notice gone with the first key', async () =>
        !(await notice(p)) || await notice(p), p);
    await until('the story', async () => (await differing(p, frames.story)) === 0 || 'intro', p);
    // A game with a few points, left with Esc (which saves its record); HIGH SCORES
    // offers it for a name, saved when it is kept; the hall of fame, then the menu.
    // Neither save ends the program or waits for the storage.
    const keysTaken = async (keys) => {
      for (const k of keys) {
        await p.keyboard.press(k);
        await taken(p);
      }
    };
    await keysTaken([E]);
    await until('the menu', async () => (await differing(p, frames.menu, 128)) === 0 || 'no', p);
    await keysTaken([E]);
    await until('the title', async () => (await differing(p, frames.title)) === 0 || 'no', p);
    await keysTaken([E]);
    await new Promise((r) => setTimeout(r, 1500));
    await keysTaken([E]);
    await steps(p, 2);
    await keysTaken(['Escape']);
    await until('the menu after the game', async () =>
        (await differing(p, frames['menu-after-game'], 128)) === 0 || 'no', p);
    await keysTaken([DOWN, DOWN, DOWN, DOWN, E]);
    await until('the word at the name entry', async () =>
        (await notice(p)).includes('cannot keep the name') || await notice(p) || 'none', p);
    await p.keyboard.type('KEPT');
    await keysTaken([E]);
    await until('the word gone with the entry', async () => !(await notice(p)) || 'still', p);
    if (i === 0) await shot(p, '9-no-storage');
    await keysTaken([E]);
    await until('the menu after the hall of fame', async () =>
        (await differing(p, frames['menu-after-game'], 128)) === 0 || 'no', p);
    assert.deepStrictEqual(errors, [], c.what);
    await ctx.close();
  }
});

// The level editor's files, which the worker keeps beside the game's: the page, its
// script and program, and the built-in levels it opens as examples.
const EDITOR_FILES = ['/editor.html', '/editor.js', '/levels/index.json', '/tqeditor.data',
  '/tqeditor.js', '/tqeditor.wasm',
  ...fs.readdirSync(path.join(SITE, 'levels')).filter((n) => n.endsWith('.txt'))
      .map((n) => '/levels/' + n)];
const GAME_FILES = ['/', '/icon-192.png', '/icon-32.png', '/icon-512.png',
                    '/manifest.webmanifest', '/tqworm.data', '/tqworm.js', '/tqworm.wasm'];
const KEPT = GAME_FILES.length + EDITOR_FILES.length;

// The paths of the files the worker keeps, from the cache it made last.
async function keptFiles(p) {
  return p.evaluate(async () => {
    const names = (await caches.keys()).filter((n) => n.startsWith('tqworm-'));
    if (!names.length) return [];
    const cache = await caches.open(names[names.length - 1]);
    return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
  });
}

const cacheName = (p) => p.evaluate(async () =>
    (await caches.keys()).filter((n) => n.startsWith('tqworm-')).join());

keyboardTest('the first visit downloads each file once, with a progress bar meanwhile',
             async (t) => {
  if (skipReason) return t.skip(skipReason);
  const own = await serve(SITE);
  const ctx = await browser.newContext({viewport: {width: 1024, height: 640}});
  const p = await ctx.newPage();
  // The progress bar's widths, as the page sets them while the files come.
  const bars = [];
  await p.exposeFunction('tqBar', (w) => bars.push(w));
  await p.addInitScript(() => {
    new MutationObserver((list) => {
      for (const m of list)
        if (m.target.parentElement && m.target.parentElement.id === 'progress')
          window.tqBar(m.target.style.width);
    }).observe(document, {attributes: true, subtree: true, attributeFilter: ['style']});
  });
  await p.goto(`http://127.0.0.1:${own.address().port}/`);
  await until('the intro', async () => (await differing(p, frames.intro)) === 0 || 'loading', p);
  await until('the page kept', async () => (await keptFiles(p)).length === KEPT ||
      `${(await keptFiles(p)).length} files kept`, p);
  const downloads = {};
  for (const r of own.requests)
    if (r.status === 200) downloads[r.path] = (downloads[r.path] || 0) + 1;
  const once = {'/sw.js': 1};
  for (const f of [...GAME_FILES, ...EDITOR_FILES]) once[f] = 1;
  assert.deepStrictEqual(downloads, once);
  assert.ok(bars.length > 0 && bars[bars.length - 1] === '100%', `the bar: ${bars.join(' ')}`);
  own.close();
  own.closeAllConnections();
  await ctx.close();
});

keyboardTest('a file of the site edited without a new build is served fresh from the next visit on',
             async (t) => {
  if (skipReason) return t.skip(skipReason);
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tqworm-site-'));
  fs.cpSync(SITE, copy, {recursive: true});
  const own = await serve(copy);
  const ctx = await browser.newContext({viewport: {width: 1024, height: 640}});
  const p = await ctx.newPage();
  await p.goto(`http://127.0.0.1:${own.address().port}/`);
  await until('the page kept', async () => (await keptFiles(p)).length === KEPT || 'not yet', p);
  const first = await cacheName(p);
  const page = path.join(copy, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace('<title>', '<title>EDITED '));
  // The visit after the edit may still show the kept page; it finds the change.
  await p.reload();
  await until('a cache named after the new contents', async () => {
    const now = await cacheName(p);
    return (now !== first && !now.includes(',')) || now;
  }, p);
  await p.reload();
  assert.match(await p.title(), /^EDITED /);
  own.close();
  own.closeAllConnections();
  await ctx.close();
  fs.rmSync(copy, {recursive: true, force: true});
});

// ---- Offline -----------------------------------------------------------------------------

keyboardTest('after one visit the page loads and reaches the menu with the server gone',
             async (t) => {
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
  await until('the page kept', async () => (await keptFiles(p)).length === KEPT || 'not yet', p);
  const kept = await keptFiles(p);
  assert.deepStrictEqual(kept, [...GAME_FILES, ...EDITOR_FILES].sort());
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
  // The level editor too, drawing its level.
  await p.goto(ownUrl + 'editor.html');
  await until('the editor without the server', async () =>
      (await p.evaluate(() => !!(window.editorSettled && window.editorSettled() &&
                                 document.getElementById('picture').dataset.scene === '1'))) ||
      'loading', p);
  assert.deepStrictEqual(errors, []);
  await ctx.close();
});

test('the console shows no error', async (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepStrictEqual(problems, []);
});
