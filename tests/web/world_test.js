// The web page served by a world hall of fame server, in Debian's chromium, headless: a
// hall-of-fame game kept by the page is offered to the world hall of fame, sent by its
// button, verified and listed, and the page shows the rank it got; the player's choice to
// send each new one is remembered across a reload, and the next game is then sent by itself.
// A game played on the server's own page, named in its hall of fame and sent from it, is
// listed with its score and, watched from the world hall of fame's page, plays back with the
// frames of the headless program's playback of the same record.
// The same page from a plain file server offers nothing of the kind.
// Usage: node tests/web/world_test.js   (after ./build.sh web and the native build)
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn, execFileSync} = require('node:child_process');
const {launchChromium, waitUntil} = require('./browser');
const {serve} = require('./serve');
const {readShot, indexDiffers, canvasDiffers, watchShots} = require('./frames');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build-web/site');
const BIN = path.join(ROOT, 'build/bin');
const STATE_MS = 60000;

let browser, hall, plain, dir, url;
let skipReason = '';
const problems = [];

const until = (what, check) => waitUntil(what, check, STATE_MS);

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
  ({browser, skipReason} = await launchChromium('world test'));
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

// The headless program's frames of the way in (intro, story, menu) and of a level's title,
// of the level waiting for its start and, after a short game left with Esc, of HIGH SCORES
// asking for the name of its score.
function headlessStages() {
  const d = fs.mkdtempSync(path.join(dir, 'stages'));
  fs.copyFileSync(path.join(BIN, 'tq.rhf'), path.join(d, 'tq.rhf'));
  fs.writeFileSync(path.join(d, 's.txt'),
                   '5 shot intro.png\n100 key 0x1C\n400 shot story.png\n500 key 0x1C\n' +
                   '900 shot menu.png\n1000 key 0x1C\n1400 shot title.png\n1500 key 0x1C\n' +
                   '1900 shot ready.png\n2000 key 0x1C\n2900 key 0x01\n3300 key 0x50\n' +
                   '3310 key 0x50\n3320 key 0x50\n3330 key 0x50\n3340 key 0x1C\n3500 shot name.png\n');
  execFileSync(path.join(BIN, 'tqworm-headless'), ['--script', 's.txt', '--max-ticks', '3600'],
               {cwd: d, stdio: 'ignore'});
  const out = {};
  for (const n of ['intro', 'story', 'menu', 'title', 'ready', 'name'])
    out[n] = readShot(path.join(d, n + '.png'));
  return out;
}

async function untilFrame(page, shot, what, fromX = 0) {
  await until(what, async () => {
    const n = await canvasDiffers(page, shot, fromX);
    return n === 0 || `${n} pixels differ`;
  });
}

// Keys given to the program one by one, each taken before the next.
async function press(page, keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await until(`the program taking ${k}`, async () =>
        (await page.evaluate(() => Module._web_queued())) === 0 || 'queued');
  }
}

async function throughIntro(page, stages) {
  await untilFrame(page, stages.intro, 'the intro');
  await press(page, ['Enter']);
  await untilFrame(page, stages.story, 'the story');
  await press(page, ['Enter']);
  await untilFrame(page, stages.menu, 'the menu', 128);
}

const savedFile = (page, f) => page.evaluate((f) => {
  try {
    return Array.from(FS.readFile('/save/' + f));
  } catch (e) {
    return null;
  }
}, f);

test('a game played on the page, named and sent from it, is listed with its score and ' +
     'watched from the world hall of fame page with the frames of the headless playback',
     async (t) => {
  if (skipReason) return t.skip(skipReason);
  const stages = headlessStages();
  const context = await browser.newContext({viewport: {width: 1024, height: 640}});
  await watchShots(context);
  const page = await pageWith(context);
  await page.goto(url);
  await throughIntro(page, stages);
  await press(page, ['Enter']);  // START GAME
  await untilFrame(page, stages.title, 'the level title');
  await press(page, ['Enter']);
  await untilFrame(page, stages.ready, 'the level before its start');
  await press(page, ['Enter']);
  // The worm goes its way a while, scoring, then the game is left with Esc.
  await new Promise((r) => setTimeout(r, 5000));
  await press(page, ['Escape']);
  await untilFrame(page, stages.menu, 'the menu after the game', 128);
  // HIGH SCORES, where the game's score asks for a name.
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']);
  await untilFrame(page, stages.name, 'the hall of fame asking for a name');
  await press(page, [...'PAGE', 'Space', ...'PLAY', 'Enter']);
  await until('hall01.tqr kept', async () => (await savedFile(page, 'hall01.tqr')) !== null || 'none');
  const record = Buffer.from(await savedFile(page, 'hall01.tqr'));
  fs.writeFileSync(path.join(dir, 'page.tqr'), record);
  const info = execFileSync(path.join(BIN, 'tqtool'), ['replay-info', 'page.tqr'],
                            {cwd: dir, encoding: 'latin1'});
  assert.match(info, /hall of fame: PAGE PLAY/);
  const score = Number(/ended: left with Esc at level 1, score (\d+)/.exec(info)[1]);
  assert.ok(score > 0, info);
  t.diagnostic(`played on the page: score ${score}, ${/length: (\d+) ticks/.exec(info)[1]} ticks`);

  await page.click('#tq-share-button');
  await page.waitForSelector(`${row} button.tq-world-send`);
  assert.match(await page.textContent(`${row} span`), new RegExp(`^Hall of fame 1: PAGE PLAY, score ${score},`));
  await page.click(`${row} button.tq-world-send`);
  await until('the rank shown', async () => /^World hall of fame: rank \d+\.$/.test(await notice(page)) ||
                                            await notice(page));
  const entry = (await listed()).find((e) => e.name === 'PAGE PLAY');
  assert.ok(entry, JSON.stringify(await listed()));
  assert.strictEqual(entry.score, score);
  assert.strictEqual(entry.level, 1);
  await context.close();

  // The headless playback of the record, at chosen ticks.
  const ticks = Number(/length: (\d+) ticks/.exec(info)[1]);
  const shotTicks = [30, Math.floor(ticks / 2), ticks - 2];
  const args = ['--replay', 'page.tqr', '--verify'];
  for (const tk of shotTicks) args.push('--replay-shot', String(tk), `p${tk}.png`);
  assert.match(execFileSync(path.join(BIN, 'tqworm-headless'), args, {cwd: dir, encoding: 'latin1'}),
               /ended: left with Esc, as recorded/);

  // Watched in a fresh profile from the world hall of fame's own page.
  const fresh = await browser.newContext({viewport: {width: 1024, height: 640}});
  await watchShots(fresh, shotTicks);
  const hallPage = await pageWith(fresh);
  await hallPage.goto(url + 'world.html');
  const watch = `#rows button[data-id="${entry.id}"]`;
  await hallPage.waitForSelector(watch);
  await hallPage.click(watch);
  await until('the game page opened', async () => hallPage.url().startsWith(url + '#watch=') ||
                                                    hallPage.url());
  await untilFrame(hallPage, stages.intro, 'the intro before the watched game');
  await press(hallPage, ['Enter']);
  await untilFrame(hallPage, stages.story, 'the story before the watched game');
  await press(hallPage, ['Enter']);
  await until('the shots of the watched game', async () => {
    const n = await hallPage.evaluate(() => Object.keys(window.tqShots).length);
    return n === shotTicks.length || `${n} shots`;
  });
  for (const tk of shotTicks) {
    const indices = await hallPage.evaluate((tk) => window.tqShots[tk], tk);
    assert.strictEqual(indexDiffers(indices, readShot(path.join(dir, `p${tk}.png`))), 0,
                       `the frame at game tick ${tk}`);
  }
  await untilFrame(hallPage, stages.menu, 'the menu after the watched game', 128);
  assert.strictEqual(await notice(hallPage), '');
  await fresh.close();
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
