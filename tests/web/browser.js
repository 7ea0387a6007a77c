// What the browser test files share besides frames: Debian's chromium started headless (or
// why it cannot run here), and a wait for a condition that fails naming what it awaited.
'use strict';
const assert = require('node:assert');
const {chromium} = require('playwright-core');

// {browser} when chromium starts; otherwise {browser: null, skipReason}, said once as a TAP
// comment ("# NAME skipped: ...").
async function launchChromium(name) {
  try {
    return {browser: await chromium.launch({executablePath: '/usr/bin/chromium', headless: true}),
            skipReason: ''};
  } catch (e) {
    const skipReason = 'chromium cannot run here: ' + String(e.message).split('\n')[0];
    console.log(`# ${name} skipped: ${skipReason}`);
    return {browser: null, skipReason};
  }
}

// Asks check() every poll ms until it answers true, for ms at the most; then onFail() (a
// screenshot, say) and a failure with what was awaited and the last answer. A check that
// never answers (a page that stopped responding) counts against the same ms.
async function waitUntil(what, check, ms, onFail = null, poll = 100) {
  const end = Date.now() + ms;
  const NONE = {};
  let timer;
  const timeUp = new Promise((r) => { timer = setTimeout(() => r(NONE), ms); });
  let last;
  try {
    while (Date.now() < end) {
      const answer = Promise.resolve(check());
      answer.catch(() => {});  // a late failure, after the time is up, is not reported twice
      last = await Promise.race([answer, timeUp]);
      if (last === NONE) {
        last = 'no answer';
        break;
      }
      if (last === true) return;
      await new Promise((r) => setTimeout(r, poll));
    }
  } finally {
    clearTimeout(timer);
  }
  if (onFail) await onFail();
  assert.fail(`${what}: not reached within ${ms / 1000} s (last: ${last})`);
}

module.exports = {launchChromium, waitUntil};
