// The web build played in Debian's chromium, headless, from a page served on 127.0.0.1:
// start-up and the intro (frames equal to the headless build's for the same keys), the
// way into a game, a worm that moves, settings that outlive a reload, a quiet console.
// Usage: node tests/web/browser_test.js   (after ./build.sh web and the native build)
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {PNG} = require('pngjs');
const {chromium} = require('playwright-core');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build-web/site');
const HEADLESS = path.join(ROOT, 'build/bin/tqworm-headless');
const SHOTS = path.join(ROOT, 'build-web/browser-test');
// Waits are for states, not for times: generous, since a busy 2-core machine is slow.
const STATE_MS = 90000;

const SC = {ENTER: 0x1c, A: 0x1e, ESC: 0x01};

// ---- The headless build's frames for the same keys -------------------------------------

// Each stage waits for a key; the headless run presses it at the tick given and takes
// the shot just before. The browser presses the same key once its canvas shows the shot.
function headlessFrames(dir) {
  const script = [
    `5 shot ${dir}/intro.png`, `10 key ${SC.ENTER}`,
    `390 shot ${dir}/story.png`, `400 key ${SC.ENTER}`,
    `890 shot ${dir}/title.png`,
  ].join('\n') + '\n';
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  execFileSync(HEADLESS, ['--script', path.join(dir, 'script.txt'), '--max-ticks', '900'],
               {cwd: dir, stdio: ['ignore', 'ignore', 'inherit']});
  const frames = {};
  for (const name of ['intro', 'story', 'title'])
    frames[name] = PNG.sync.read(fs.readFileSync(path.join(dir, name + '.png'))).data
                       .toString('base64');
  return frames;
}

// ---- The page, served the way ./build.sh serve serves it ---------------------------------

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream'};

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(SITE, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(SITE + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- Canvas probes -------------------------------------------------------------------------

// Pixels of the 640 x 480 canvas that differ from a frame (RGBA, base64).
async function differing(page, frame) {
  return page.evaluate((b64) => {
    const c = document.getElementById('screen');
    const got = c.getContext('2d').getImageData(0, 0, 640, 480).data;
    const want = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    let n = 0;
    for (let i = 0; i < got.length; i += 4)
      if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) n++;
    return n;
  }, frame);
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

async function untilFrame(page, frames, name) {
  await until(`the ${name} frame`, async () => {
    const n = await differing(page, frames[name]);
    return n === 0 || `${n} pixels differ`;
  }, page);
}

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
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tqworm-web-'));
  frames = headlessFrames(dir);
  fs.rmSync(dir, {recursive: true, force: true});
  server = await serve();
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
  await untilFrame(page, frames, 'intro');
  // The logo's top left corner is where the intro puts it.
  const corner = await pixel(page, 184 + 100, 64 + 20);
  assert.notDeepStrictEqual(corner, [0, 0, 0], 'the logo is drawn at (184, 64)');
  await shot(page, '1-intro');
});

test('keys lead through the story to the first level, whose title matches', async (t) => {
  if (skipReason) return t.skip(skipReason);
  await page.keyboard.press('Enter');
  await untilFrame(page, frames, 'story');
  await page.keyboard.press('Enter');
  await untilFrame(page, frames, 'title');
  await shot(page, '2-title');
});

test('a key starts the level, the worm moves, the speed keys are taken', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const scene = () => digest(page, 0, 0, 560, 480);
  const title = await scene();
  await page.keyboard.press('Enter');
  // The scene waits, drawn, for the key that starts the worm.
  let last = title;
  await until('the level waiting for its start', async () => {
    const now = await scene();
    const ready = now !== title && now === last;
    last = now;
    return ready || 'drawing';
  }, page);
  await page.keyboard.press('Enter');
  for (let step = 0; step < 2; step++) {
    const before = await scene();
    await until('a step of the worm', async () => (await scene()) !== before ||
        'the scene is unchanged', page);
  }
  await shot(page, '3-play');
  for (let i = 0; i < 3; i++) await page.keyboard.press('KeyA');  // faster: 7 -> 4
});

test('a settings change survives a reload', async (t) => {
  if (skipReason) return t.skip(skipReason);
  // Esc ends the game; the program ends through its quit path, which saves.
  await page.keyboard.press('Escape');
  await until('the end of the program', async () => {
    const text = await notice(page);
    if (text.startsWith('The game has ended')) return true;
    await page.keyboard.press('Escape');
    return text || 'running';
  }, page);
  await shot(page, '4-ended');
  await page.reload();
  await startPage();
  const cfg = await storedSettings(page);
  assert.ok(cfg, 'tq.cfg is kept in the browser');
  assert.strictEqual(cfg.length, 425);
  assert.strictEqual(cfg[416] | cfg[417] << 8, 4, 'the step delay set with A');
});

test('the console shows no error', async (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepStrictEqual(problems, []);
});
