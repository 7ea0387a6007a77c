// How soon the level editor (editor.html) shows a keystroke in its picture, in Debian's
// chromium, headless: each built-in level is opened as a level of the player's own, and a
// blank is typed at its end and taken back, ROUNDS times each. Prints per level the slowest
// time from the key's press to the picture drawn (the pause that gathers keys included),
// and the work of one redraw (reading, checking and drawing the script), and the slowest of
// all. The goal is under 100 ms.
// Usage: node bench/editor_redraw.js [ROUNDS]   (after ./build.sh web; default 10)
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const {chromium} = require(path.join(ROOT, 'tests/web/node_modules/playwright-core'));
const {serve} = require(path.join(ROOT, 'tests/web/serve'));
const rounds = Number(process.argv[2] || 10);

(async () => {
  const server = await serve(path.join(ROOT, 'build-web/site'));
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true});
  const page = await browser.newPage({viewport: {width: 1400, height: 800}});
  await page.goto(`http://127.0.0.1:${server.address().port}/editor.html`);
  await page.waitForFunction(() => window.editorSettled && window.editorSettled());
  await page.evaluate(() => {
    window.keyAt = 0;
    document.addEventListener('keydown', () => { window.keyAt = performance.now(); }, true);
  });
  const names = fs.readdirSync(path.join(ROOT, 'content/levels')).filter((n) => n.endsWith('.txt'))
      .sort();
  let worst = {ms: 0, name: ''};
  console.log('level                      bytes  slowest key to picture  slowest redraw work');
  for (const n of names) {
    await page.evaluate((n) => window.openExample(n), n);
    await page.waitForFunction(() => window.editorSettled());
    await page.click('#copy');
    await page.waitForFunction(() => window.editorSettled());
    await page.evaluate(() => {
      const v = window.editorView;
      v.dispatch({selection: {anchor: v.state.doc.length}});
      v.focus();
      window.editorStats.slowest = 0;
    });
    let slowest = 0;
    for (let i = 0; i < rounds * 2; i++) {
      await page.keyboard.press(i % 2 ? 'Backspace' : 'Space');
      await page.waitForFunction(() => window.editorSettled());
      slowest = Math.max(slowest, await page.evaluate(() => window.editorStats.doneAt - window.keyAt));
    }
    const work = await page.evaluate(() => window.editorStats.slowest);
    const bytes = fs.statSync(path.join(ROOT, 'content/levels', n)).size;
    console.log(`${n.padEnd(26)} ${String(bytes).padStart(5)}  ${slowest.toFixed(1).padStart(18)} ms` +
                `  ${work.toFixed(1).padStart(16)} ms`);
    if (slowest > worst.ms) worst = {ms: slowest, name: n};
  }
  console.log(`slowest redraw after a keystroke: ${worst.ms.toFixed(1)} ms (${worst.name}; goal 100 ms)`);
  await browser.close();
  server.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
