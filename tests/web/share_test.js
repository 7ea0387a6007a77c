// Links and drops on the web page, in Debian's chromium, headless: a game played on the page,
// its link copied from the Share panel and opened in a fresh browser profile plays back with
// the frames of the headless program's playback of the same record at chosen ticks; each
// hall-of-fame entry with a record is offered by its place and name; a level
// script made into a link by tqtool plays as the headless program's -file run shows it, and
// can be downloaded again; a record and a level script dropped on the page, or chosen with
// its file button, are watched and played; and each link or file that cannot be opened is
// refused with its line while the game goes on to its menu.
// Usage: node tests/web/share_test.js [links|refusals]   (after ./build.sh web and the native
// build; a part's name runs only that part)
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {launchChromium, waitUntil} = require('./browser');
const {serve} = require('./serve');
const {readShot, indexDiffers, canvasDiffers, watchShots} = require('./frames');
const {parts} = require('./parts');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build-web/site');
const BIN = path.join(ROOT, 'build/bin');
const CUBE = path.join(ROOT, 'tests/fixtures/game/cube.txt');
const part = parts(['links', 'refusals']);
const SHOTS = part.shots(path.join(ROOT, 'build-web/share-test'));
const linksTest = part('links'), refusalsTest = part('refusals');
const STATE_MS = 90000;
const E = 'Enter';

let server, browser, url, dir;
let skipReason = '';
const problems = [];

function run(program, args, cwd = dir) {
  return execFileSync(path.join(BIN, program), args, {cwd, encoding: 'latin1',
                                                      stdio: ['ignore', 'pipe', 'pipe']});
}

// Waits for check() to answer true; a screenshot of the page when it never does.
const until = (what, check, page) => waitUntil(what, check, STATE_MS, async () => {
  fs.mkdirSync(SHOTS, {recursive: true});
  await page.screenshot({path: path.join(SHOTS, 'failed-' + what.replace(/\W+/g, '-') + '.png')});
});

async function untilFrame(page, shot, what, fromX = 0) {
  await until(what, async () => {
    const n = await canvasDiffers(page, shot, fromX);
    return n === 0 || `${n} pixels differ`;
  }, page);
}

async function press(page, keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await until(`the program taking ${k}`, async () =>
        (await page.evaluate(() => Module._web_queued())) === 0 || 'queued', page);
  }
}

const notice = (page) => page.evaluate(() => {
  const n = document.getElementById('tq-notice');
  return n && !n.hidden ? n.textContent : '';
});

// A fresh browser profile; shots of a watched game's clock as the headless --replay-shot
// takes them, and the calendar at 0 as the headless program's default --time.
async function freshPage(shotTicks = []) {
  const ctx = await browser.newContext({viewport: {width: 1024, height: 640}, acceptDownloads: true});
  await ctx.grantPermissions(['clipboard-read', 'clipboard-write']);
  await watchShots(ctx, shotTicks);
  const page = await ctx.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console: ' + m.text());
  });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  return page;
}

// The headless program's frames of the way in (intro, story, menu) and of a level's title
// and of the level waiting for its start, after START GAME with these words.
function headlessStages(words, tag) {
  const d = fs.mkdtempSync(path.join(dir, tag));
  fs.copyFileSync(path.join(BIN, 'tq.rhf'), path.join(d, 'tq.rhf'));
  fs.writeFileSync(path.join(d, 's.txt'),
                   '5 shot intro.png\n100 key 0x1C\n400 shot story.png\n500 key 0x1C\n' +
                   '900 shot menu.png\n1000 key 0x1C\n1400 shot title.png\n1500 key 0x1C\n' +
                   '1900 shot ready.png\n');
  run('tqworm-headless', ['--script', 's.txt', '--max-ticks', '2000', '--', ...words], d);
  const out = {};
  for (const n of ['intro', 'story', 'menu', 'title', 'ready']) out[n] = readShot(path.join(d, n + '.png'));
  return out;
}

let stages, cubeStages;

before(async () => {
  fs.rmSync(SHOTS, {recursive: true, force: true});
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tqworm-share-'));
  fs.copyFileSync(path.join(BIN, 'tq.rhf'), path.join(dir, 'tq.rhf'));
  stages = headlessStages([], 'builtin');
  cubeStages = headlessStages(['-file', CUBE], 'cube');
  server = await serve(SITE);
  url = `http://127.0.0.1:${server.address().port}/`;
  ({browser, skipReason} = await launchChromium('share test'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

// The intro and the story, each taken with Enter once shown.
async function throughIntro(page, address) {
  await page.goto(address);
  await untilFrame(page, stages.intro, 'the intro');
  await press(page, [E]);
  await untilFrame(page, stages.story, 'the story');
  await press(page, [E]);
}

const kept = (page, file) => page.evaluate((f) => {
  try {
    return Array.from(FS.readFile('/save/' + f));
  } catch (e) {
    return null;
  }
}, file);

linksTest('a game played on the page, its link copied and opened in a fresh profile, plays back ' +
          'with the frames of the headless playback', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const page = await freshPage();
  await throughIntro(page, url);
  await untilFrame(page, stages.menu, 'the menu', 128);
  await press(page, [E]);  // START GAME
  await untilFrame(page, stages.title, 'the level title');
  await press(page, [E]);
  await untilFrame(page, stages.ready, 'the level before its start');
  await press(page, [E]);
  for (const k of ['ArrowUp', 'ArrowRight', 'ArrowDown']) {
    await new Promise((r) => setTimeout(r, 400));
    await press(page, [k]);
  }
  await new Promise((r) => setTimeout(r, 300));
  await press(page, ['Escape']);
  await until('last.tqr kept', async () => (await kept(page, 'last.tqr')) !== null || 'none', page);
  const record = Buffer.from(await kept(page, 'last.tqr'));

  // The Share panel offers the game just ended: the last game, its link copied.
  await until('the game offered', async () =>
      (await page.textContent('#tq-share-button')) === 'Share this game' || 'not yet', page);
  await page.click('#tq-share-button');
  const row = '#tq-share .tq-share-row[data-file="last.tqr"]';
  await page.waitForSelector(row, {timeout: 5000}).catch(async (e) => {
    console.log(await page.evaluate(() => document.getElementById('tq-share').outerHTML));
    console.log(record.length, record.subarray(0, 8));
    throw e;
  });
  assert.match(await page.textContent(row), /^Last game, score \d+, level 1/);
  await page.click(`${row} button:text("Copy link")`);
  await until('the link copied', async () =>
      (await page.inputValue('#tq-share-link')).length > 0 || 'empty', page);
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.strictEqual(link, await page.inputValue('#tq-share-link'));
  assert.ok(link.startsWith(url + '#watch='), link.slice(0, 80));
  // Its download is the file itself.
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.click(`${row} button:text("Download .tqr")`)]);
  assert.strictEqual(download.suggestedFilename(), 'last.tqr');
  assert.deepStrictEqual(fs.readFileSync(await download.path()), record);
  await page.context().close();

  // The link holds the record as it was kept; the headless program plays it back.
  run('tqtool', ['unlink', link, 'game.tqr']);
  assert.deepStrictEqual(fs.readFileSync(path.join(dir, 'game.tqr')), record);
  const info = run('tqtool', ['replay-info', 'game.tqr']);
  const ticks = Number(/length: (\d+) ticks/.exec(info)[1]);
  const shotTicks = [30, Math.floor(ticks / 3), Math.floor(2 * ticks / 3), ticks - 2];
  const args = ['--replay', 'game.tqr', '--verify'];
  for (const tk of shotTicks) args.push('--replay-shot', String(tk), `w${tk}.png`);
  const verified = run('tqworm-headless', args);
  assert.match(verified, /ended: left with Esc, as recorded/);

  const fresh = await freshPage(shotTicks);
  await throughIntro(fresh, link);
  await until('the shots of the watched game', async () => {
    const n = await fresh.evaluate(() => Object.keys(window.tqShots).length);
    return n === shotTicks.length || `${n} shots`;
  }, fresh);
  for (const tk of shotTicks) {
    const indices = await fresh.evaluate((tk) => window.tqShots[tk], tk);
    assert.strictEqual(indexDiffers(indices, readShot(path.join(dir, `w${tk}.png`))), 0,
                       `the frame at game tick ${tk}`);
  }
  // After the game, the menu; nothing refused, and a watched game is not kept.
  await untilFrame(fresh, stages.menu, 'the menu after the watched game', 128);
  assert.strictEqual(await notice(fresh), '');
  assert.strictEqual(await kept(fresh, 'last.tqr'), null);
  await fresh.context().close();
});

linksTest('a level script made into a link by tqtool plays as the headless -file run shows it, ' +
          'and downloads as its script', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const link = run('tqtool', ['link', CUBE, '--base', url]).trim();
  const page = await freshPage();
  await throughIntro(page, link);
  // After the intro the link's level at once, as START GAME would give it with -file.
  await untilFrame(page, cubeStages.title, 'the title of the link\'s level');
  await press(page, [E]);
  await untilFrame(page, cubeStages.ready, 'the link\'s level before its start');
  await page.click('#tq-share-button');
  const row = '#tq-share .tq-share-row[data-file="level.txt"]';
  await page.waitForSelector(row);
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.click(`${row} button:text("Download script")`)]);
  assert.deepStrictEqual(fs.readFileSync(await download.path()), fs.readFileSync(CUBE));
  await page.context().close();
});

linksTest('each hall-of-fame entry that keeps a record is offered by its place and name',
          async (t) => {
  if (skipReason) return t.skip(skipReason);
  // The recorded win, with a name typed into the hall of fame: hall01.tqr.
  const win = fs.readFileSync(path.join(ROOT, 'tests/fixtures/game/starter_win.txt'), 'latin1');
  fs.writeFileSync(path.join(dir, 'win.txt'), win + '42000 text "ACE"\n42100 key 0x1C\n');
  run('tqworm-headless', ['--script', 'win.txt', '--max-ticks', '43000']);
  const hall = fs.readFileSync(path.join(dir, 'hall01.tqr'));
  const page = await freshPage();
  await throughIntro(page, url);
  await untilFrame(page, stages.menu, 'the menu', 128);
  // As the program keeps it beside tq.cfg.
  await page.evaluate((b) => FS.writeFile('/save/hall01.tqr', Uint8Array.from(b)), Array.from(hall));
  await until('the entry offered', async () =>
      (await page.textContent('#tq-share-button')) === 'Share this game' || 'not yet', page);
  await page.click('#tq-share-button');
  const row = '#tq-share .tq-share-row[data-file="hall01.tqr"]';
  await page.waitForSelector(row);
  assert.match(await page.textContent(row), /^Hall of fame 1: ACE, score \d+, level 30/);
  await page.click(`${row} button:text("Copy link")`);
  await until('the link copied', async () =>
      (await page.inputValue('#tq-share-link')).length > 0 || 'empty', page);
  run('tqtool', ['unlink', await page.inputValue('#tq-share-link'), 'back.tqr']);
  assert.deepStrictEqual(fs.readFileSync(path.join(dir, 'back.tqr')), hall);
  await page.context().close();
});

// A file given to the page as a drop on it (DataTransfer) or through its file button.
async function dropFile(page, name, bytes) {
  await page.evaluate(([name, b64]) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([bytes], name));
    window.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
  }, [name, Buffer.from(bytes).toString('base64')]);
}

linksTest('a record and a level script dropped on the page, or chosen with its file button, are ' +
          'watched and played', async (t) => {
  if (skipReason) return t.skip(skipReason);
  // A record of the headless program.
  fs.writeFileSync(path.join(dir, 'k.txt'), '300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n' +
                   '1100 key 0x1C\n1150 key 0x1C\n1190 key 0x50\n1250 key 0x01\n');
  run('tqworm-headless', ['--script', 'k.txt', '--max-ticks', '1400']);
  fs.renameSync(path.join(dir, 'last.tqr'), path.join(dir, 'drop.tqr'));
  run('tqworm-headless', ['--replay', 'drop.tqr', '--verify', '--replay-shot', '40', 'd40.png']);

  const page = await freshPage([40]);
  await throughIntro(page, url);
  await untilFrame(page, stages.menu, 'the menu', 128);
  await dropFile(page, 'drop.tqr', fs.readFileSync(path.join(dir, 'drop.tqr')));
  await until('the dropped game watched', async () =>
      (await page.evaluate(() => !!window.tqShots[40])) || 'not yet', page);
  assert.strictEqual(indexDiffers(await page.evaluate(() => window.tqShots[40]),
                                  readShot(path.join(dir, 'd40.png'))), 0);
  await untilFrame(page, stages.menu, 'the menu after it', 128);

  await dropFile(page, 'cube.txt', fs.readFileSync(CUBE));
  await untilFrame(page, cubeStages.title, 'the dropped level\'s title');
  await press(page, [E, E, 'Escape']);
  await untilFrame(page, stages.menu, 'the menu after the dropped level', 128);
  // A file far larger than any is refused by the page itself.
  await dropFile(page, 'huge.tqr', Buffer.alloc(5 << 20));
  await until('the refusal of the huge file', async () =>
      /^cannot open huge\.tqr: too large/.test(await notice(page)) || await notice(page), page);
  await page.click('#tq-notice');
  // The file button: the chooser behind "Open ...".
  await page.click('#tq-share-button');
  await page.setInputFiles('#tq-open-file', CUBE);
  await untilFrame(page, cubeStages.title, 'the chosen level\'s title');
  assert.strictEqual(await notice(page), '');
  await page.context().close();
});

refusalsTest('what cannot be opened is refused with its line, and the game goes on to its menu',
             async (t) => {
  if (skipReason) return t.skip(skipReason);
  const good = run('tqtool', ['link', CUBE, '--base', url]).trim();
  fs.writeFileSync(path.join(dir, 'bad.txt'), 'scene name "X"\nplane xy 0 0 0 8 8\nbanana\n');
  const bad = run('tqtool', ['link', 'bad.txt', '--base', url]).trim();
  let random = url + '#watch=';
  for (let i = 0; i < 300; i++) random += 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'[(i * 37 + 11) % 64];
  fs.writeFileSync(path.join(dir, 'k.txt'), '300 key 0x1C\n600 key 0x1C\n1000 key 0x1C\n' +
                   '1100 key 0x1C\n1150 key 0x1C\n1250 key 0x01\n');
  run('tqworm110-headless', ['--script', 'k.txt', '--max-ticks', '1400']);
  fs.renameSync(path.join(dir, 'last.tqr'), path.join(dir, 'v110.tqr'));
  run('tqworm-headless', ['--script', 'k.txt', '--max-ticks', '1400', '--', '-file', CUBE]);
  fs.renameSync(path.join(dir, 'last.tqr'), path.join(dir, 'cube.tqr'));
  const cases = [
    {link: good.slice(0, Math.floor(good.length / 2)), line: /^cannot open the link: damaged/},
    {link: good.slice(0, good.length - 1), line: /^cannot open the link: damaged/},
    {link: random, line: /^cannot open the link: damaged/},
    // A browser takes addresses up to about 2 MB: the longest it opens is still too long.
    {link: url + '#play=' + 'A'.repeat(1 << 20), line: /^cannot open the link: too long/},
    {link: bad, line: /^cannot open the link: link\.txt, line 3: unknown word "banana"$/},
    {file: 'v110.tqr', line: /^cannot open v110\.tqr: recorded by the V1\.10 build/},
    {file: 'cube.tqr', line: /^cannot open cube\.tqr: recorded on the levels of the level script "cube\.txt"/},
  ];
  for (const [i, c] of cases.entries()) {
    const page = await freshPage();
    if (c.link) {
      await throughIntro(page, c.link);
    } else {
      await throughIntro(page, url);
      await untilFrame(page, stages.menu, 'the menu', 128);
      await dropFile(page, c.file, fs.readFileSync(path.join(dir, c.file)));
    }
    await until('the refusal', async () => c.line.test(await notice(page)) ||
        `notice: "${await notice(page)}"`, page);
    // The refusal's screen stays five seconds, or until a key: the first case waits it
    // out, the others take it away with a key.
    if (i > 0) await press(page, [E]);
    // The game goes on with its own levels: the menu, and START GAME's first level.
    await untilFrame(page, stages.menu, 'the menu after the refusal', 128);
    await press(page, [E]);
    await untilFrame(page, stages.title, 'the built-in first level');
    await page.context().close();
  }
});

test('the console shows no error', async (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepStrictEqual(problems, []);
});
