// Frames of the web page beside the headless program's shots, shared by the browser tests:
// a shot's RGBA and palette, the page's palette-index frames at chosen game ticks of a
// watched record (the test-only Module.replayShots), and pixel counts where they differ.
'use strict';
const fs = require('node:fs');
const {PNG} = require('pngjs');

// The headless program's screen at a point of a run: RGBA, and its own palette (an indexed
// PNG's PLTE), so that a page's palette indices can be seen through it.
function readShot(file) {
  const bytes = fs.readFileSync(file);
  const png = PNG.sync.read(bytes);
  let palette = null;
  for (let at = 8; at < bytes.length;) {
    const len = bytes.readUInt32BE(at);
    if (bytes.toString('latin1', at + 4, at + 8) === 'PLTE')
      palette = bytes.subarray(at + 8, at + 8 + len);
    at += 12 + len;
  }
  return {rgba: png.data, palette};
}

// Pixels where the page's palette indices (640 x 480) do not give the shot's colours.
function indexDiffers(indices, shot) {
  let n = 0;
  for (let i = 0; i < 640 * 480; i++) {
    const c = indices[i] * 3;
    if (shot.palette[c] !== shot.rgba[4 * i] || shot.palette[c + 1] !== shot.rgba[4 * i + 1] ||
        shot.palette[c + 2] !== shot.rgba[4 * i + 2])
      n++;
  }
  return n;
}

// Pixels of the canvas that differ from a shot's RGBA (from column fromX on).
async function canvasDiffers(page, shot, fromX = 0) {
  return canvasDiffersFrom(page, shot.rgba.toString('base64'), fromX);
}

// The same against 640 x 480 RGBA given in base64.
async function canvasDiffersFrom(page, rgbaBase64, fromX = 0) {
  return page.evaluate(([b64, fromX]) => {
    const got = document.getElementById('frame').getContext('2d').getImageData(0, 0, 640, 480).data;
    const want = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    let n = 0;
    for (let i = 0; i < got.length; i += 4) {
      if ((i >> 2) % 640 < fromX) continue;
      if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) n++;
    }
    return n;
  }, [rgbaBase64, fromX]);
}

// For every page of a browser context: the calendar at 0, as the headless program's default
// --time, and the watched game's frames at these ticks kept in window.tqShots by tick.
async function watchShots(context, ticks = []) {
  await context.addInitScript((ticks) => {
    Date.now = () => 0;
    window.tqShots = {};
    let m;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get() { return m; },
      set(v) {
        m = v;
        m.replayShots = ticks;
        m.onReplayShot = (tick, at, pitch) => {
          const px = new Uint8Array(640 * 480);
          for (let y = 0; y < 480; y++) px.set(HEAPU8.subarray(at + y * pitch, at + y * pitch + 640), y * 640);
          window.tqShots[tick] = Array.from(px);
        };
      },
    });
  }, ticks);
}

module.exports = {readShot, indexDiffers, canvasDiffers, canvasDiffersFrom, watchShots};
