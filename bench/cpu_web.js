// CPU use of the web build in Debian's chromium, headless: while a level is played (keys
// the way bench/cpu_play.sh presses them: a turn every 0.3 s, Enter every 2 s) and while
// the intro waits for a key; and, in the same run, a baseline page that does only what the
// browser must for such a game (bench/web/baseline.html: the canvas drawn through a palette
// and an 8-bit ring played by an AudioWorklet, about 21 times a second). Prints the CPU time
// of the tab's renderer process and of the whole browser as shares of one core, and the
// tab's share against the baseline's.
// Usage: node bench/cpu_web.js [SECONDS]   (after ./build.sh web; default 10 s each)
//        TQ_WEB_SITE=DIR measures the page in DIR instead of build-web/site/.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const modules = path.join(ROOT, 'tests/web/node_modules');
const {chromium} = require(path.join(modules, 'playwright-core'));
const {serve} = require(path.join(ROOT, 'tests/web/serve'));
const secs = Number(process.argv[2] || 10);
const HZ = 100;  // clock ticks a second in /proc/PID/stat on Linux

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// utime + stime of the processes under root (the browser this script started), by kind.
function cpuTicks(root) {
  const parent = {}, ticks = {}, renderer = {};
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent[pid] = f[1];
      ticks[pid] = Number(f[11]) + Number(f[12]);
      renderer[pid] = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch (e) {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let p = parent[pid]; p && p !== '0'; p = parent[p])
      if (p === String(root)) return true;
    return false;
  };
  let all = 0, tab = 0;
  for (const pid of Object.keys(ticks)) {
    if (!under(pid)) continue;
    all += ticks[pid];
    if (renderer[pid]) tab += ticks[pid];
  }
  return {all, tab};
}

async function measure(what) {
  const t0 = cpuTicks(process.pid);
  const s0 = Date.now();
  await what();
  const t1 = cpuTicks(process.pid);
  const wall = (Date.now() - s0) / 1000;
  return {tab: 100 * (t1.tab - t0.tab) / HZ / wall, all: 100 * (t1.all - t0.all) / HZ / wall,
          wall};
}

// The keys of a level played: a turn every 0.3 s, Enter every 2 s.
async function pressKeys(page) {
  const turns = ['ArrowDown', 'ArrowRight', 'ArrowUp', 'ArrowLeft'];
  for (let n = 0, end = Date.now() + secs * 1000; Date.now() < end; n++) {
    await page.keyboard.press(n % 7 === 0 ? 'Enter' : turns[n % 4], {delay: 30});
    await sleep(270);
  }
}

// predicate: a function, or an expression, evaluated in the page.
async function screenIs(page, predicate) {
  for (let i = 0; i < 600; i++) {
    if (await page.evaluate(predicate)) return;
    await sleep(100);
  }
  throw new Error('the page did not get there: ' + predicate);
}

(async () => {
  // TQ_WEB_SITE: another build's site folder (an earlier one, to compare).
  const server = await serve(process.env.TQ_WEB_SITE || path.join(ROOT, 'build-web/site'));
  const url = `http://127.0.0.1:${server.address().port}/${process.env.TQ_QUERY || ''}`;
  const benchServer = await serve(path.join(ROOT, 'bench/web'));
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true});

  // The baseline first, alone in the browser; its page closes before the game's opens.
  const base = await browser.newPage({viewport: {width: 1024, height: 640}});
  await base.goto(`http://127.0.0.1:${benchServer.address().port}/baseline.html`);
  await screenIs(base, 'window.baselineReady === true');
  await base.mouse.click(320, 240);
  await sleep(1000);
  const basePrompt = await measure(() => sleep(secs * 1000));
  const baseKeys = await measure(() => pressKeys(base));
  await base.close();
  benchServer.close();
  await sleep(500);

  const page = await browser.newPage({viewport: {width: 1024, height: 640}});
  const logoShown = () => {
    const d = document.getElementById('frame').getContext('2d').getImageData(284, 84, 1, 1).data;
    return d[0] + d[1] + d[2] > 0;
  };
  await page.goto(url);
  const asks = () => document.getElementById('notice').textContent.startsWith('click');
  await screenIs(page, `(${asks})() || (${logoShown})()`);
  // A page that waits for a key before its intro is given one; otherwise a click starts
  // the sound without being a key for the intro.
  if (await page.evaluate(asks)) await page.keyboard.press('Space');
  else await page.mouse.click(5, 5);
  await screenIs(page, logoShown);
  await sleep(1000);
  const prompt = await measure(() => sleep(secs * 1000));

  // The story, the menu's START GAME, the level title, the level's start.
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('Enter');
    await sleep(2500);
  }
  const play = await measure(() => pressKeys(page));
  await browser.close();
  server.close();
  const line = (name, m) => console.log(
      `cpu_web: ${name}: tab ${m.tab.toFixed(2)}% of one core, whole browser ` +
      `${m.all.toFixed(2)}% (${m.wall.toFixed(1)} s)`);
  line('baseline page', basePrompt);
  line('baseline page, the same keys as in play', baseKeys);
  line('waiting at the intro', prompt);
  line('playing a level', play);
  console.log(`cpu_web: tab / baseline at a prompt ${(prompt.tab / basePrompt.tab).toFixed(2)}, ` +
              `while playing ${(play.tab / basePrompt.tab).toFixed(2)} ` +
              `(${(play.tab / baseKeys.tab).toFixed(2)} against the baseline given the same keys)`);
})().catch((e) => {
  console.error('cpu_web: ' + e.message);
  process.exit(1);
});
