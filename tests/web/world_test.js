// The web page served by a world hall of fame server, in Debian's chromium, headless: a
// hall-of-fame game kept by the page is offered to the world hall of fame, sent by its
// button, verified and listed, and the page shows the rank it got; the player's choice to
// send each new one is remembered across a reload, and the next game is then sent by itself.
// The same page from a plain file server offers nothing of the kind.
// Usage: node tests/web/world_test.js   (after ./build.sh web and the native build)
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn, execFileSync} = require('node:child_process');
const {chromium} = require('playwright-core');
const {serve} = require('./serve');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build-web/site');
const BIN = path.join(ROOT, 'build/bin');
const STATE_MS = 60000;

let browser, hall, plain, dir, url;
let skipReason = '';
const problems = [];

async function until(what, check) {
  const end = Date.now() + STATE_MS;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last === true) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`${what}: not reached within ${STATE_MS / 1000} s (last: ${last})`);
}

// A short game kept in the hall of fame under a name, played by the headless program.
function played(name) {
  const d = fs.mkdtempSync(path.join(dir, 'game'));
  fs.copyFileSync(path.join(BIN, 'tq.rhf'), path.join(d, 'tq.rhf'));
  fs.writeFileSync(path.join(d, 's.txt'),
                   '300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n1500 key 0x1C\n1700 key 0x1C\n' +
                   '2600 key 0x01\n3000 key 0x50\n3010 key 0x50\n3020 key 0x50\n3030 key 0x50\n' +
                   `3040 key 0x1C\n3200 text "${name}"\n3310 key 0x1C\n`);
  execFileSync(path.join(BIN, 'tqworm-headless'), ['--script', 's.txt', '--max-ticks', '3500'],
               {cwd: d, stdio: 'ignore'});
  return fs.readFileSync(path.join(d, 'hall01.tqr'));
}

async function startServer() {
  const proc = spawn(path.join(BIN, 'tqworm-server'),
                     ['--listen', '127.0.0.1:0', '--database', 'sqlite:' + path.join(dir, 'hall.db'),
                      '--archive', path.join(BIN, 'tq.rhf'), '--site', SITE, '--work',
                      path.join(dir, 'work'), '--quiet'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
  const port = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (b) => {
      out += b;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    proc.on('exit', (c) => reject(new Error('tqworm-server ended with ' + c)));
  });
  return {proc, port};
}

const listed = async () => (await (await fetch(url + 'api/hall?limit=100')).json()).entries;

async function pageWith(context) {
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console: ' + m.text());
  });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  return page;
}

// The page loaded and past its start-up (which moves aside hall files it does not know),
// then a record put where the program keeps its first hall-of-fame entry.
async function open(page, address) {
  await page.goto(address);
  await until('the intro drawn', () => page.evaluate(() => {
    const c = document.getElementById('frame');
    if (!c || typeof FS === 'undefined') return 'not yet';
    const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] || d[i + 1] || d[i + 2]) return true;
    return 'black';
  }));
}
const keep = (page, bytes) =>
  page.evaluate((b) => FS.writeFile('/save/hall01.tqr', Uint8Array.from(b)), Array.from(bytes));
const row = '#tq-share .tq-share-row[data-file="hall01.tqr"]';
const notice = (page) => page.evaluate(() => {
  const n = document.getElementById('tq-notice');
  return n && !n.hidden ? n.textContent : '';
});

before(async () => {
  if (!fs.existsSync(path.join(BIN, 'tqworm-server'))) {
    skipReason = 'tqworm-server is not built (its libraries: ./build.sh deps)';
    console.log('# world test skipped: ' + skipReason);
    return;
  }
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tqworm-world-'));
  hall = await startServer();
  url = `http://127.0.0.1:${hall.port}/`;
  plain = await serve(SITE);
  try {
    browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true});
  } catch (e) {
    skipReason = 'chromium cannot run here: ' + String(e.message).split('\n')[0];
    console.log('# world test skipped: ' + skipReason);
  }
});

after(async () => {
  if (browser) await browser.close();
  if (plain) plain.close();
  if (hall) hall.proc.kill('SIGTERM');
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

test('a hall-of-fame game is sent by its button, verified, listed, and its rank shown; the ' +
     'choice to send each new one is remembered and the next one goes by itself', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const first = played('WEB ONE'), second = played('WEB TWO');
  const context = await browser.newContext({viewport: {width: 1024, height: 640}});
  let page = await pageWith(context);
  await open(page, url);
  await keep(page, first);
  // Offered once, not sent: the player has not chosen.
  await until('the offer', async () => /world hall of fame/.test(await notice(page)) ||
                                         await notice(page));
  assert.deepStrictEqual(await listed(), []);
  await page.click('#tq-share-button');
  await page.waitForSelector(`${row} button.tq-world-send`);
  assert.strictEqual(await page.isChecked('#tq-world-auto'), false);
  await page.click(`${row} button.tq-world-send`);
  await until('the rank shown', async () => (await notice(page)) === 'World hall of fame: rank 1.' ||
                                            await notice(page));
  assert.match(await page.textContent(`${row} span`), /^Hall of fame 1: WEB ONE, score \d+, level \d+, world rank 1$/);
  assert.strictEqual(await page.locator(`${row} button.tq-world-send`).count(), 0);
  let entries = await listed();
  assert.deepStrictEqual(entries.map((e) => e.name), ['WEB ONE']);
  const back = Buffer.from(await (await fetch(url + 'api/records/' + entries[0].id)).arrayBuffer());
  assert.deepStrictEqual(back, first);

  // Chosen, then the page loaded again: still chosen, and the next game is sent by itself.
  await page.check('#tq-world-auto');
  await page.close();
  page = await pageWith(context);
  await open(page, url);
  await page.click('#tq-share-button');
  await page.waitForSelector('#tq-world-auto');
  assert.strictEqual(await page.isChecked('#tq-world-auto'), true);
  await keep(page, second);
  await until('the second game listed', async () =>
      (await listed()).length === 2 || JSON.stringify(await listed()));
  entries = await listed();
  assert.deepStrictEqual(entries.map((e) => e.name).sort(), ['WEB ONE', 'WEB TWO']);
  await until('its rank shown', async () => /, world rank [12]$/.test(await page.textContent(`${row} span`)) ||
                                            await page.textContent(`${row} span`));
  await context.close();
});

test('the page from a plain file server offers no world hall of fame', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const context = await browser.newContext({viewport: {width: 1024, height: 640}});
  const page = await pageWith(context);
  await open(page, `http://127.0.0.1:${plain.address().port}/`);
  await keep(page, played('WEB THREE'));
  await page.click('#tq-share-button');
  await page.waitForSelector(row);
  await new Promise((r) => setTimeout(r, 1500));
  assert.strictEqual(await page.locator('#tq-world').count(), 0);
  assert.strictEqual(await page.locator(`${row} button.tq-world-send`).count(), 0);
  await context.close();
});

test('the console shows no error', async (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepStrictEqual(problems, []);
});
