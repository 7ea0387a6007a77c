// The level editor page (editor.html) in Debian's chromium, headless: a level typed line
// by line draws after each line what tqtool render-level draws of the same text; a line
// the reader refuses is marked with its message and the picture stays; the start tool
// writes a start statement for the clicked cell; Play plays the text in the game as the
// headless program's -file run shows it, and the game's end or Esc at its menu comes back to
// the editor with the text kept through a reload; every built-in level draws as
// render-level draws it.
// Usage: node tests/web/editor_test.js   (after ./build.sh web and the native build)
// TQ_EDITOR_BENCH=1 prints the slowest redraw after a keystroke on the largest level.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync, spawnSync} = require('node:child_process');
const {PNG} = require('pngjs');
const {launchChromium, waitUntil} = require('./browser');
const {canvasDiffersFrom} = require('./frames');
const {serve} = require('./serve');

const ROOT = path.resolve(__dirname, '../..');
const SITE = path.join(ROOT, 'build-web/site');
const BIN = path.join(ROOT, 'build/bin');
const LEVELS = path.join(ROOT, 'content/levels');
const STATE_MS = 90000;
const E = 'Enter';

let server, browser, url, dir;
let skipReason = '';
const problems = [];

// What render-level draws of a script (RGBA), or null where it draws nothing.
function rendered(text, level = 1) {
  const f = path.join(dir, 'level.txt');
  fs.writeFileSync(f, text);
  const out = path.join(dir, 'level.png');
  const r = spawnSync(path.join(BIN, 'tqtool'),
                      ['render-level', '--file', f, '--archive', path.join(BIN, 'tq.rhf'),
                       String(level), out]);
  if (r.status !== 0) return null;
  return PNG.sync.read(fs.readFileSync(out)).data;
}

// Pixels of the editor's picture that differ from an RGBA frame.
function differing(page, frame) {
  return page.evaluate((b64) => {
    const got = document.getElementById('picture').getContext('2d')
        .getImageData(0, 0, 640, 480).data;
    const want = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    let n = 0;
    for (let i = 0; i < got.length; i += 4)
      if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) n++;
    return n;
  }, Buffer.from(frame).toString('base64'));
}

const pictureNow = (page) => page.evaluate(() => document.getElementById('picture')
    .getContext('2d').getImageData(0, 0, 640, 480).data.join(','));

const until = (what, check) => waitUntil(what, check, STATE_MS, null, 50);

const settled = (page) => until('the editor settled', async () =>
    (await page.evaluate(() => window.editorSettled && window.editorSettled())) || 'busy');
const text = (page) => page.evaluate(() => window.editorView.state.doc.toString());

// A fresh profile with the calendar at 0, as the headless program's default --time.
async function freshPage(context) {
  const ctx = context || await browser.newContext({viewport: {width: 1400, height: 800}});
  await ctx.addInitScript(() => { Date.now = () => 0; });
  const page = await ctx.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console: ' + m.text());
  });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  return page;
}

async function openEditor(page) {
  await page.goto(url + 'editor.html');
  await settled(page);
  await page.waitForFunction(() => document.getElementById('picture').dataset.redraws);
}

// Replaces the whole text as if typed over: selected and deleted, then keys.
async function clearText(page) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await settled(page);
}

// The last line's text taken out, as an edit of the editor's own.
async function dropLastLine(page) {
  await page.evaluate(() => {
    const v = window.editorView;
    const l = v.state.doc.line(v.state.doc.lines);
    v.dispatch({changes: {from: l.from, to: l.to}});
  });
  await settled(page);
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tqworm-editor-'));
  server = await serve(SITE);
  url = `http://127.0.0.1:${server.address().port}/`;
  ({browser, skipReason} = await launchChromium('editor test'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
  assert.deepStrictEqual(problems, []);
});

const LEVEL = [
  '# typed in the editor',
  'scene',
  'name "TYPED"',
  'time 90',
  'charges 3',
  'plane xz 0 0 0 12 12',
  'start 11 6 3',
  'teleport a 3 3 b 1',
  'plane xy 0 0 0 12 8',
  'plane yz 12 0 0 12 8',
  'teleport b 4 4 a 1',
];

test('the template and a level with gates, typed line by line, draw after each line as ' +
     'render-level draws them; a refused line is marked with the reader\'s words and the ' +
     'picture stays', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const page = await freshPage();
  await openEditor(page);
  // A new level starts from the template.
  const template = await page.evaluate(() => window.editorTemplate);
  assert.strictEqual(await text(page), template);
  assert.strictEqual(await differing(page, rendered(template)), 0);
  let typed = '';
  let drawn = 0;
  for (const lines of [template.trimEnd().split('\n'), LEVEL]) {
    await clearText(page);
    typed = '';
    for (const line of lines) {
      await page.keyboard.type(line);
      await page.keyboard.press(E);
      typed += line + '\n';
      await settled(page);
      assert.strictEqual(await text(page), typed);
      const want = rendered(typed);
      if (!want) continue;  // nothing to draw yet: no plane
      assert.strictEqual(await differing(page, want), 0, `after "${line}"`);
      drawn++;
    }
  }
  assert.ok(drawn >= 10, `${drawn} lines drew a picture`);
  const errors = await page.evaluate(() => document.getElementById('counts').dataset.errors);
  assert.strictEqual(errors, '0');

  // A number its field cannot hold: the reader's message at its line; the picture stays.
  const before = await pictureNow(page);
  await page.keyboard.type('plane xz 0 9 0 1000 4');
  await settled(page);
  const line = LEVEL.length + 1;
  const marked = await page.evaluate(() => Array.from(
      document.querySelectorAll('#messages .error'), (d) => [d.dataset.line, d.textContent]));
  assert.deepStrictEqual(marked,
                         [[String(line), `my level.txt, line ${line}: plane width 1000 is more than 255`]]);
  assert.strictEqual(await page.evaluate(() => document.getElementById('counts').dataset.errors), '1');
  // The editor's own mark on that line.
  const gutter = await page.evaluate((n) => {
    const lines = document.querySelectorAll('.cm-gutter-lint .cm-gutterElement');
    return Array.from(lines, (e) => e.textContent !== '' || e.querySelector('.cm-lint-marker') !== null);
  }, line);
  assert.ok(gutter.some(Boolean), 'a lint mark in the gutter');
  assert.strictEqual(await pictureNow(page), before);
  await dropLastLine(page);
  assert.strictEqual(await text(page), typed);
  // Undo takes typing back and redo gives it again.
  await page.keyboard.press('Control+Z');
  await settled(page);
  assert.notStrictEqual(await text(page), typed);
  await page.keyboard.press('Control+Shift+Z');
  await settled(page);
  assert.strictEqual(await text(page), typed);

  // The checker's words, each at the statement it is about: a start that walks off the
  // face at once, and a plane hiding part of another.
  await page.keyboard.type('scene\nplane xz 0 0 0 4 4\nstart 3 0 1\nplane xz 0 0 2 16 16\n');
  await settled(page);
  const problemsShown = await page.evaluate(() => Array.from(
      document.querySelectorAll('#messages .problem'), (d) => [d.dataset.line, d.textContent]));
  fs.writeFileSync(path.join(dir, 'level.txt'), await text(page));
  const words = spawnSync(path.join(BIN, 'tqtool'), ['check', '--file', path.join(dir, 'level.txt')],
                          {encoding: 'utf8'}).stdout.split('\n').filter((l) => /^level \d/.test(l));
  assert.deepStrictEqual(words, [
    'level 2 "": the worm\'s step 1 from the start is not onto free surface',
    'level 2 "": plane 2 covers 512 pixels of plane 1, where the worm cannot be seen']);
  assert.deepStrictEqual(problemsShown, [[String(line + 2), words[0]], [String(line + 3), words[1]]]);
  assert.strictEqual(await page.evaluate(() => document.getElementById('counts').dataset.errors), '2');
  // Two scenes: a list to choose the one shown. The second is one render-level refuses
  // to draw: its words say why and the picture stays.
  assert.ok(await page.isVisible('#scenes'));
  assert.strictEqual(await differing(page, rendered(await text(page), 1)), 0);
  const first = await pictureNow(page);
  await page.selectOption('#scenes', '2');
  assert.strictEqual(await page.textContent('#where'),
                     'level 2 cannot be drawn: the worm\'s step 1 from the start is not onto free surface');
  assert.strictEqual(await pictureNow(page), first);
  // A third scene typed: the list keeps the one chosen, and offers the new one.
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('scene\nplane xz 0 0 0 8 8\nstart 2 2 1\n');
  await settled(page);
  assert.strictEqual(await page.inputValue('#scenes'), '2');
  await page.selectOption('#scenes', '3');
  assert.strictEqual(await differing(page, rendered(await text(page), 3)), 0);
  await page.context().close();
});

// The pixel of the picture where the editor finds a cell, scanning for it.
function pixelOf(page, plane, col, row) {
  return page.evaluate(([plane, col, row]) => window.editorCellPixel(plane, col, row),
                       [plane, col, row]);
}

test('the start tool writes a start statement for the clicked cell and the picture follows',
     async (t) => {
  if (skipReason) return t.skip(skipReason);
  const page = await freshPage();
  await openEditor(page);
  await clearText(page);
  await page.keyboard.insertText(LEVEL.join('\n') + '\n');
  await settled(page);
  // The right side, column 5 row 2: the new start after that plane's statement, the old
  // one gone.
  const at = await pixelOf(page, 2, 5, 2);
  assert.ok(at, 'the cell is drawn');
  const picture = page.locator('#picture');
  await picture.hover({position: {x: at[0] + 0.5, y: at[1] + 0.5}});
  assert.strictEqual(await page.textContent('#where'), 'plane 3, column 5, row 2');
  await page.click('#tools button[data-tool="start"]');
  await picture.click({position: {x: at[0] + 0.5, y: at[1] + 0.5}});
  await settled(page);
  const want = LEVEL.filter((l) => !l.startsWith('start'));
  want.splice(want.indexOf('plane yz 12 0 0 12 8') + 1, 0, 'start 5 2 3');
  assert.strictEqual(await text(page), want.join('\n') + '\n');
  assert.strictEqual(await differing(page, rendered(await text(page))), 0);
  // Pointing at a teleport's cell goes to its statement.
  await page.click('#tools button[data-tool="point"]');
  const gate = await pixelOf(page, 0, 3, 3);
  await picture.click({position: {x: gate[0] + 0.5, y: gate[1] + 0.5}});
  const sel = await page.evaluate(() => {
    const v = window.editorView;
    const r = v.state.selection.main;
    return v.state.doc.sliceString(r.from, r.to);
  });
  assert.strictEqual(sel, 'teleport a 3 3 b 1');
  // A teleport pair: two cells on two planes, each gate after its plane's statement with
  // the first letters the scene leaves free, each leading to the other.
  await page.click('#tools button[data-tool="teleport"]');
  const one = await pixelOf(page, 0, 8, 2), two = await pixelOf(page, 1, 6, 5);
  await picture.click({position: {x: one[0] + 0.5, y: one[1] + 0.5}});
  assert.strictEqual(await text(page), want.join('\n') + '\n');  // the first end only noted
  await picture.click({position: {x: two[0] + 0.5, y: two[1] + 0.5}});
  await settled(page);
  want.splice(want.indexOf('plane xz 0 0 0 12 12') + 1, 0, 'teleport c 8 2 d 1');
  want.splice(want.indexOf('plane xy 0 0 0 12 8') + 1, 0, 'teleport d 6 5 c 1');
  assert.strictEqual(await text(page), want.join('\n') + '\n');
  assert.strictEqual(await differing(page, rendered(await text(page))), 0);
  await page.context().close();
});

// The headless program's frames of the way into a game with these words, and of the farewell
// after the game is left and QUIT chosen.
function headlessStages(words) {
  const d = fs.mkdtempSync(path.join(dir, 'run'));
  fs.copyFileSync(path.join(BIN, 'tq.rhf'), path.join(d, 'tq.rhf'));
  fs.writeFileSync(path.join(d, 's.txt'),
                   '5 shot intro.png\n100 key 0x1C\n400 shot story.png\n500 key 0x1C\n' +
                   '900 shot menu.png\n1000 key 0x1C\n1400 shot title.png\n1500 key 0x1C\n' +
                   '1900 shot ready.png\n2000 key 0x01\n2400 key 0x50\n2410 key 0x50\n' +
                   '2420 key 0x50\n2430 key 0x50\n2440 key 0x50\n2450 key 0x50\n' +
                   '2500 key 0x1C\n2900 shot farewell.png\n');
  execFileSync(path.join(BIN, 'tqworm-headless'),
               ['--script', 's.txt', '--max-ticks', '3000', '--', ...words],
               {cwd: d, stdio: ['ignore', 'ignore', 'inherit']});
  const out = {};
  for (const n of ['intro', 'story', 'menu', 'title', 'ready', 'farewell'])
    out[n] = PNG.sync.read(fs.readFileSync(path.join(d, n + '.png'))).data;
  return out;
}

// Pixels of the game's canvas that differ from a headless frame's RGBA.
const frameDiffers = (page, frame, fromX = 0) =>
  canvasDiffersFrom(page, Buffer.from(frame).toString('base64'), fromX);

async function press(page, keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await until(`the program taking ${k}`, async () =>
        (await page.evaluate(() => Module._web_queued())) === 0 || 'queued');
  }
}

// From the game page's start to its main menu, each screen as frame(name, fromX) expects it
// (the menu's sound scope, left of column 128, left out).
async function toMenu(page, frame) {
  await frame('intro');
  await press(page, [E]);
  await frame('story');
  await press(page, [E]);
  await frame('menu', 128);
}

// The editor in a fresh page with LEVEL typed in, the headless program's frames of the same
// script (saved as NAME), and frame(name, fromX): a wait for the page to show one of them.
async function editorWithLevel(name) {
  const page = await freshPage();
  await openEditor(page);
  await clearText(page);
  const level = LEVEL.join('\n') + '\n';
  await page.keyboard.insertText(level);
  await settled(page);
  fs.writeFileSync(path.join(dir, name), level);
  const stages = headlessStages(['-file', path.join(dir, name)]);
  const frame = async (shot, fromX = 0) => until(`the ${shot} frame`, async () => {
    const n = await frameDiffers(page, stages[shot], fromX);
    return n === 0 || `${n} pixels differ`;
  });
  return {page, level, frame};
}

test('Play plays the text as the headless -file run shows it; the game\'s end comes back to ' +
     'the editor, and a reload keeps the level', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const {page, level, frame} = await editorWithLevel('play.txt');
  await page.click('#play');
  await page.waitForURL(/index\.html\?file=/);
  await toMenu(page, frame);
  await press(page, [E]);
  await frame('title');
  await press(page, [E]);
  await frame('ready');
  // Leaving the game, then QUIT at the menu: the game ends and the editor comes back.
  await press(page, ['Escape']);
  await frame('menu', 128);
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown',
                     'ArrowDown', E]);
  // The farewell stays five seconds, or until a key.
  await frame('farewell');
  await page.keyboard.press(E);
  await page.waitForURL(/editor\.html$/, {timeout: STATE_MS});
  await settled(page);
  assert.strictEqual(await text(page), level);
  await page.reload();
  await settled(page);
  assert.strictEqual(await text(page), level);
  assert.strictEqual(await differing(page, rendered(level)), 0);
  await page.context().close();
});

test('Esc at the game\'s menu comes back to the editor when it started the game; the game ' +
     'page opened by itself stays at its menu', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const {page, level, frame} = await editorWithLevel('esc.txt');
  await page.click('#play');
  await page.waitForURL(/index\.html\?file=/);
  const played = page.url();
  await toMenu(page, frame);
  await page.keyboard.press('Escape');
  await page.waitForURL(/editor\.html$/, {timeout: STATE_MS});
  await settled(page);
  assert.strictEqual(await text(page), level);
  // The same address opened again without the editor (which has taken its mark back): Esc
  // is ignored at the menu and START GAME still starts the level.
  await page.goto(played);
  await toMenu(page, frame);
  await press(page, ['Escape', E]);
  await frame('title');
  assert.strictEqual(page.url(), played);
  await page.context().close();
});

test('every built-in level opens read-only and draws as render-level draws it', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const page = await freshPage();
  await openEditor(page);
  const names = fs.readdirSync(LEVELS).filter((n) => n.endsWith('.txt')).sort();
  assert.strictEqual(names.length, 30);
  for (const n of names) {
    await page.selectOption('#examples', n);
    await until(`${n} shown`, async () =>
        (await page.evaluate(() => window.editorSettled())) &&
        (await page.evaluate(() => document.getElementById('readonly').hidden)) === false || 'not yet');
    await settled(page);
    const bytes = fs.readFileSync(path.join(LEVELS, n));
    const scenes = await page.evaluate(() => document.getElementById('scenes').options.length);
    for (let s = 1; s <= scenes; s++) {
      if (s > 1) {
        await page.selectOption('#scenes', String(s));
      }
      assert.strictEqual(await differing(page, rendered(bytes, s)), 0, `${n} scene ${s}`);
    }
    assert.strictEqual(await page.evaluate(() => document.getElementById('counts').dataset.errors),
                       '0', n);
  }
  // Read-only: typing changes nothing.
  await page.click('.cm-content');
  const was = await text(page);
  await page.keyboard.type('xyz');
  assert.strictEqual(await text(page), was);
  await page.context().close();
});

test('the player\'s levels: a new one from the template, one opened from a Windows-1251 file, ' +
     'downloaded as its text, its link holding the text, all kept through a reload',
     async (t) => {
  if (skipReason) return t.skip(skipReason);
  const page = await freshPage(await browser.newContext({viewport: {width: 1400, height: 800},
                                                         acceptDownloads: true}));
  page.on('dialog', (d) => d.accept('second'));
  await openEditor(page);
  const template = await page.evaluate(() => window.editorTemplate);
  await page.click('#new');
  await settled(page);
  assert.strictEqual(await text(page), template);
  const names = () => page.evaluate(() => Array.from(document.getElementById('levels').options,
                                                     (o) => o.textContent));
  assert.deepStrictEqual(await names(), ['my level', 'second']);

  const file = path.join(LEVELS, '09_first_gate.txt');
  const bytes = fs.readFileSync(file);
  await page.setInputFiles('#file', file);
  await until('the file opened', async () =>
      (await names()).length === 3 && (await page.evaluate(() => window.editorSettled())) ||
      'not yet');
  const opened = new TextDecoder('windows-1251').decode(bytes);
  assert.match(opened, /[А-я]/);  // it has Russian in it
  assert.strictEqual(await text(page), opened);
  assert.strictEqual(await differing(page, rendered(bytes)), 0);

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.strictEqual(download.suggestedFilename(), '09_first_gate.txt');
  assert.strictEqual(fs.readFileSync(await download.path(), 'utf8'), opened);

  await page.click('#link');
  await until('the link', async () => (await page.inputValue('#share')) !== '' || 'empty');
  const link = await page.inputValue('#share');
  assert.ok(link.startsWith(url + 'index.html#play='), link);
  const packed = Buffer.from(link.split('#play=')[1], 'base64url');
  assert.strictEqual(require('node:zlib').inflateSync(packed).toString('utf8'), opened);

  await page.reload();
  await settled(page);
  assert.deepStrictEqual(await names(), ['my level', 'second', '09_first_gate']);
  assert.strictEqual(await text(page), opened);
  await page.context().close();
});
