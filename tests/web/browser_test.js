// The web build played in Debian's chromium, headless, from a page served on 127.0.0.1:
// start-up and the intro (frames equal to the headless build's for the same keys), the
// way into a game, a worm that moves, settings that outlive a reload, a quiet console.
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

// Until the page can play sound it asks for a click or a key; that key is not the game's.
async function startPage() {
  await page.goto(url);
  await until('start-up', async () => {
    const text = await notice(page);
    if (text === 'click or press a key to start') {
      await page.keyboard.press('Space');
      return false;
    }
    return (await differing(page, frames.intro)) === 0 || text || 'loading';
  }, page);
}

test('the intro shows the same frame as the headless build', async (t) => {
  if (skipReason) return t.skip(skipReason);
  await startPage();
  await untilStage(stage('intro'));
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

test('the console shows no error', async (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepStrictEqual(problems, []);
});
