// The page's side of the web backend: waits that hand the browser its turn (Asyncify),
// key, focus and size events passed to the program, the canvas, full screen, and the
// copy of the saved-files folder in the browser's storage.
mergeInto(LibraryManager.library, {
  $WEB: {
    wakeUp: null,     // resumes the program's wait; set while it waits
    timeout: 0,
    channel: null,    // a zero-delay turn for the browser, without the timer's clamping
    active: true,
    canvas: null,      // the canvas on the page, in device pixels
    context: null,
    frame: null,       // the program's 640 x 480 picture, and its context
    frameContext: null,
    up: null,          // the picture scaled up by a whole number (upScale), and its context
    upContext: null,
    upScale: 0,
    direct: false,     // the canvas is upScale times the picture: drawn without the step down
    POST_BYTES: 2048,  // sound goes to the worklet in messages of at least this much
    image: null,       // the ImageData over the program's RGBA frame, and where it lies
    imageBuffer: null,
    imageAt: 0,
    frameAsked: false,
    syncing: false,
    syncAgain: false,
    sound: null,       // {ctx, node, gain, rate, f0}: f0 is the audio frame the ring began at;
                       // gain is the volume last set (null: none)

    // Ends the program's current wait early (an event has come in).
    wake: function() {
      var w = WEB.wakeUp;
      if (!w) return;
      WEB.wakeUp = null;
      clearTimeout(WEB.timeout);
      w();
    },

    // Sizes the canvas to the room its box has: by default the largest 4:3 picture that
    // fits, in whole steps of 640 x 480 when the page asks for them (smaller than one,
    // it shrinks to fit), or stretched over the whole room. The canvas has a pixel of
    // its own for every pixel of the screen, and the picture is drawn again at once.
    fit: function() {
      var c = WEB.canvas;
      if (!c) return;
      var box = c.parentElement;
      var roomW = Math.max(1, box.clientWidth), roomH = Math.max(1, box.clientHeight);
      var mode = Module.scaleMode ? Module.scaleMode() : 'sharp';
      var w = roomW, h = roomH;
      if (mode !== 'stretch') {
        var s = Math.min(roomW / 640, roomH / 480);
        if (mode === 'whole' && s >= 1) s = Math.floor(s);
        w = 640 * s;
        h = 480 * s;
      }
      // Sizes and places in steps of m CSS pixels, m the fewest that make whole screen
      // pixels (1 where the ratio is whole, 2 at 1.5): the browser then shows the canvas
      // as it is, without scaling it once more.
      var dpr = window.devicePixelRatio || 1;
      var m = 1;
      while (m < 8 && Math.abs(m * dpr - Math.round(m * dpr)) > 1e-3) m++;
      if (Math.abs(m * dpr - Math.round(m * dpr)) > 1e-3) m = 1;
      var cw = Math.max(m, Math.floor(w / m + 1e-6) * m), ch = Math.max(m, Math.floor(h / m + 1e-6) * m);
      var dw = Math.round(cw * dpr), dh = Math.round(ch * dpr);
      c.style.width = cw + 'px';
      c.style.height = ch + 'px';
      c.style.left = Math.floor((roomW - cw) / 2 / m) * m + 'px';
      c.style.top = Math.floor((roomH - ch) / 2 / m) * m + 'px';
      if (c.width !== dw || c.height !== dh) {
        c.width = dw;
        c.height = dh;
      }
      // Sharp pixels at any size: the picture is scaled up by the next whole number
      // (each pixel a block of equal squares), then smoothly down to the canvas, so that
      // only the pixels on the edges between two picture pixels are blended.
      // A canvas of exactly a whole number of times the picture takes it directly.
      var k = Math.max(1, Math.ceil(Math.max(dw / 640, dh / 480) - 1e-6));
      WEB.upScale = k;
      WEB.direct = dw === 640 * k && dh === 480 * k;
      var uw = WEB.direct ? 0 : 640 * k, uh = WEB.direct ? 0 : 480 * k;
      if (WEB.up.width !== uw || WEB.up.height !== uh) {
        WEB.up.width = uw;
        WEB.up.height = uh;
      }
      // (A canvas given a new size forgets these.)
      WEB.upContext.imageSmoothingEnabled = false;
      WEB.context.imageSmoothingEnabled = !WEB.direct;
      WEB.context.imageSmoothingQuality = 'low';
      WEB.paint(0, 0, 640, 480);
    },

    // Shows a rectangle of the picture on the canvas: the screen pixels it reaches and
    // one picture pixel around it, where the blend at its edges falls.
    paint: function(x, y, w, h) {
      var c = WEB.canvas, k = WEB.upScale;
      if (WEB.direct) {
        WEB.context.drawImage(WEB.frame, x, y, w, h, x * k, y * k, w * k, h * k);
        return;
      }
      WEB.upContext.drawImage(WEB.frame, x, y, w, h, x * k, y * k, w * k, h * k);
      var sx = c.width / 640, sy = c.height / 480;
      var x0 = Math.max(0, Math.floor((x - 1) * sx)), y0 = Math.max(0, Math.floor((y - 1) * sy));
      var x1 = Math.min(c.width, Math.ceil((x + w + 1) * sx));
      var y1 = Math.min(c.height, Math.ceil((y + h + 1) * sy));
      var ctx = WEB.context;
      if (x0 === 0 && y0 === 0 && x1 === c.width && y1 === c.height) {
        ctx.drawImage(WEB.up, 0, 0, c.width, c.height);
        return;
      }
      ctx.save();
      ctx.beginPath();
      ctx.rect(x0, y0, x1 - x0, y1 - y0);
      ctx.clip();
      ctx.drawImage(WEB.up, 0, 0, c.width, c.height);
      ctx.restore();
    },

    setActive: function(on) {
      if (on === WEB.active) return;
      WEB.active = on;
      Module._web_activate(on ? 1 : 0);
      WEB.wake();
    },

    key: function(e, down) {
      if (down) WEB.resumeSound();
      var altGr = e.getModifierState && e.getModifierState('AltGraph');
      var mods = (!altGr && e.ctrlKey ? 1 : 0) | (!altGr && e.altKey ? 2 : 0);
      // The character the key types: one code point, not a name such as "Enter".
      var chars = Array.from(e.key || '');
      var cp = chars.length === 1 ? chars[0].codePointAt(0) : 0;
      // A device keyboard may give a named key without its position.
      var code = e.code || (/^(Enter|Backspace|Escape|Tab|Arrow\w+)$/.test(e.key) ? e.key : '');
      WEB.send(code, down, e.repeat, mods, cp);
      // The browser keeps its own shortcuts; everything else is the game's.
      var browser = ((e.ctrlKey || e.metaKey) && !altGr) || e.code === 'F5' || e.code === 'F11' ||
          e.code === 'F12';
      if (!browser) e.preventDefault();
    },

    // A key by its position name ("ArrowUp", "KeyA"; '' for a character alone) to the
    // program; touch gestures and the on-screen buttons come this way too.
    send: function(code, down, repeat, mods, cp) {
      var buf = Module._web_key_name();
      stringToUTF8(code, buf, 32);
      Module._web_key(down ? 1 : 0, repeat ? 1 : 0, mods || 0, cp || 0);
      WEB.wake();
    },

    // Browsers let sound start only inside a key press, click or touch: the context made
    // at start-up waits suspended for the first, which is the game's key all the same.
    resumeSound: function() {
      var snd = WEB.sound;
      if (snd && snd.ctx && snd.ctx.state === 'suspended') snd.ctx.resume();
    },

    // Posts the sound blocks gathered so far to the worklet.
    soundPost: function(snd) {
      var p = snd.pend;
      if (p.n > 0) snd.node.port.postMessage({o: p.o, n: p.n, b: p.b});
      p.n = 0;
    },

    // Shows the hint under the canvas while the sound waits for its first key or touch.
    soundState: function() {
      var snd = WEB.sound;
      var waiting = !!(snd && snd.ctx && snd.ctx.state === 'suspended');
      if (Module.soundHint) Module.soundHint(waiting);
    },

    // Makes the audio context (suspended until the first key or touch) and its worklet;
    // done(1) once the worklet is in place, done(0) when the page cannot play sound.
    openSound: function(done) {
      var snd = WEB.sound;
      var AC = window.AudioContext || window.webkitAudioContext;
      try {
        try {
          snd.ctx = new AC({sampleRate: snd.rate, latencyHint: 'interactive'});
        } catch (e) {
          snd.ctx = new AC();  // the rate is then converted in the worklet
        }
      } catch (e) {
        console.warn('tqworm: no sound: ' + e);
        done(0);
        return;
      }
      snd.ctx.onstatechange = WEB.soundState;
      WEB.soundState();
      // The worklet: plays the ring from its start, wrapping, converting the rate when
      // the context runs at another; blocks arrive as messages. It says at which audio
      // frame it began, once the context runs.
      var code = "class TqRing extends AudioWorkletProcessor {" +
        "constructor(o) { super(); var p = o.processorOptions; this.size = p.size;" +
        " this.ring = new Float32Array(p.size); this.step = p.rate / sampleRate;" +
        " this.pos = 0; this.begun = false; this.gain = 1;" +
        " this.port.onmessage = (e) => { var d = e.data, r = this.ring;" +
        "  if (d.gain !== undefined) { this.gain = d.gain; return; }" +
        "  for (var i = 0; i < d.n; i++) r[d.o + i] = (d.b[i] - 128) / 128; }; }" +
        "process(inputs, outputs) { var out = outputs[0][0], n = out.length, r = this.ring," +
        " size = this.size, p = this.pos;" +
        " if (!this.begun) { this.begun = true; this.port.postMessage(currentFrame); }" +
        " if (this.step === 1 && p + n <= size) {" +
        "  out.set(r.subarray(p, p + n)); p += n; if (p === size) p = 0;" +
        " } else {" +
        "  for (var i = 0; i < n; i++) { out[i] = r[Math.floor(p)]; p += this.step;" +
        "   if (p >= size) p -= size; } }" +
        " if (this.gain !== 1) for (var i = 0; i < n; i++) out[i] *= this.gain;" +
        " this.pos = p; return true; } }" +
        "registerProcessor('tq-ring', TqRing);";
      var url = URL.createObjectURL(new Blob([code], {type: 'application/javascript'}));
      snd.ctx.audioWorklet.addModule(url).then(function() {
        URL.revokeObjectURL(url);
        snd.node = new AudioWorkletNode(snd.ctx, 'tq-ring', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
          processorOptions: {size: snd.size, rate: snd.rate}});
        snd.node.connect(snd.ctx.destination);
        if (snd.gain !== null) snd.node.port.postMessage({gain: snd.gain});
        snd.node.port.onmessage = function(e) { snd.f0 = e.data; };
        done(1);
      }).catch(function(e) {
        console.warn('tqworm: no sound: ' + e);
        done(0);
      });
    },

    touch: false,      // the page runs on a touch screen
    keyboardSeen: false,  // a key came from a real keyboard
    typing: false,     // the game's text entry is on
    field: null,       // the text field that brings up a device's own keyboard

    // A key pressed and released at once (a gesture or a button tap).
    tap: function(code, cp) {
      WEB.send(code, true, false, 0, cp);
      WEB.send(code, false, false, 0, cp);
    },

    // Swipes on the picture's box are the arrows of their direction, a tap is Enter.
    installTouch: function(c) {
      var start = null;
      c.addEventListener('touchstart', function(e) {
        var t = e.changedTouches[0];
        start = {x: t.clientX, y: t.clientY, id: t.identifier};
        e.preventDefault();
      }, {passive: false});
      c.addEventListener('touchmove', function(e) { e.preventDefault(); }, {passive: false});
      c.addEventListener('touchend', function(e) {
        var t = null;
        for (var i = 0; i < e.changedTouches.length; i++)
          if (start && e.changedTouches[i].identifier === start.id) t = e.changedTouches[i];
        if (!t) return;
        e.preventDefault();
        WEB.resumeSound();
        var dx = t.clientX - start.x, dy = t.clientY - start.y;
        start = null;
        // Far enough to be meant: a tenth of the shorter side of the box, at least 16 px.
        var least = Math.max(16, Math.min(c.clientWidth, c.clientHeight) / 10);
        if (Math.max(Math.abs(dx), Math.abs(dy)) >= least) {
          if (Math.abs(dx) > Math.abs(dy))
            WEB.tap(dx > 0 ? 'ArrowRight' : 'ArrowLeft', 0);
          else
            WEB.tap(dy > 0 ? 'ArrowDown' : 'ArrowUp', 0);
        } else if (WEB.typing) {
          // During the name entry a tap brings up the device's keyboard (inside the tap,
          // where every browser allows it) and is no Enter: no tap enters a name by
          // accident. The keyboard's own Enter, or Esc, ends the entry.
          WEB.field.focus({preventScroll: true});
          WEB.keyboardHint(true);
        } else {
          WEB.tap('Enter', 0);
        }
      }, {passive: false});
      c.addEventListener('touchcancel', function() { start = null; });

      // The on-screen buttons: data-code is the key; data-hold keeps it down while touched.
      // (The full-screen button is the page's own.)
      document.querySelectorAll('#touchbar button[data-code]').forEach(function(b) {
        var code = b.dataset.code, cp = b.dataset.char ? b.dataset.char.codePointAt(0) : 0;
        var held = false;
        var up = function(e) {
          if (e) e.preventDefault();
          if (!held) return;
          held = false;
          b.classList.remove('held');
          WEB.send(code, false, false, 0, cp);
        };
        b.addEventListener('pointerdown', function(e) {
          e.preventDefault();
          WEB.resumeSound();
          if (b.dataset.hold === undefined) {
            WEB.tap(code, cp);
            return;
          }
          held = true;
          b.classList.add('held');
          if (b.setPointerCapture) b.setPointerCapture(e.pointerId);
          WEB.send(code, true, false, 0, cp);
        });
        b.addEventListener('pointerup', up);
        b.addEventListener('pointercancel', up);
        b.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      });

      // Text from the device's keyboard: each character typed reaches the game as typed
      // text; deleting is Backspace. The field keeps one blank so that there is always
      // something to delete.
      var f = WEB.field;
      var reset = function() {
        f.value = ' ';
        f.setSelectionRange(1, 1);
      };
      f.addEventListener('input', function(e) {
        if (e.inputType && e.inputType.indexOf('delete') === 0) {
          WEB.tap('Backspace', 0);
        } else {
          var text = f.value.replace(/^ /, '');
          Array.from(text).forEach(function(ch) {
            if (ch === '\n') WEB.tap('Enter', 0);
            else WEB.send('', true, false, 0, ch.codePointAt(0));
          });
        }
        reset();
      });
      f.addEventListener('focus', function() {
        reset();
        if (WEB.typing) WEB.keyboardHint(true);
      });
      f.addEventListener('blur', function() { if (WEB.typing) WEB.keyboardHint(true); });
    },

    // The page's word during the name entry: on a touch screen whose text field is not
    // focused, a notice to tap (which focuses it).
    keyboardHint: function(on) {
      var tap = on && WEB.touch && document.activeElement !== WEB.field;
      if (Module.typingHint) Module.typingHint(on, tap);
    },

    // The browser's storage failed: the page says so once.
    storageLost: function(why) {
      console.warn('tqworm: the browser does not keep the saved files (' + why + ')');
      if (Module.storageLost) Module.storageLost();
    },

    // Copies one saved file to the browser's storage in a single transaction started at
    // once, so that the page closed right after still keeps it; the whole folder follows.
    flush: function(path) {
      if (Module.storageBroken) {
        WEB.storageLost('no storage');
        return;
      }
      var db = IDBFS.dbs['/save'];
      if (db) {
        try {
          var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
          tx.onabort = function() { WEB.storageLost(tx.error || 'aborted'); };
          var store = tx.objectStore(IDBFS.DB_STORE_NAME);
          IDBFS.loadLocalEntry(path, function(err, entry) {
            if (!err) IDBFS.storeRemoteEntry(store, path, entry, function() {});
          });
          if (tx.commit) tx.commit();
        } catch (e) {
          WEB.storageLost(e);
        }
      }
      WEB.persist();
    },

    persist: function() {
      if (WEB.syncing) {
        WEB.syncAgain = true;
        return;
      }
      WEB.syncing = true;
      FS.syncfs(false, function(err) {
        WEB.syncing = false;
        if (err) WEB.storageLost(err);
        if (WEB.syncAgain) {
          WEB.syncAgain = false;
          WEB.persist();
        }
      });
    },
  },

  web_install__deps: ['$WEB'],
  web_install: function() {
    var c = document.getElementById('screen');
    WEB.canvas = c;
    WEB.context = c.getContext('2d', {alpha: false});
    WEB.frame = document.getElementById('frame');
    WEB.frameContext = WEB.frame.getContext('2d', {alpha: false});
    WEB.up = document.createElement('canvas');
    WEB.upContext = WEB.up.getContext('2d', {alpha: false});
    Module.fit = WEB.fit;
    if (Module.storageBroken) WEB.storageLost('no storage');
    WEB.channel = new MessageChannel();
    WEB.channel.port1.onmessage = function() { WEB.wake(); };
    window.addEventListener('keydown', function(e) {
      // A device keyboard's key without a name of its own comes as text in the field.
      if (e.target === WEB.field && (e.isComposing || e.key === 'Unidentified')) return;
      // A key from outside the text field: a real keyboard is at hand.
      if (e.target !== WEB.field) WEB.keyboardSeen = true;
      WEB.key(e, true);
    });
    window.addEventListener('keyup', function(e) {
      if (e.target === WEB.field && (e.isComposing || e.key === 'Unidentified')) return;
      WEB.key(e, false);
    });
    WEB.field = document.getElementById('type');
    WEB.touch = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
    if (WEB.touch) document.body.classList.add('touch');
    // The whole box around the picture takes the gestures (a phone held upright has
    // room above and below it).
    WEB.installTouch(c.parentElement);
    // Events that count as the player's gesture for sound (a touch counts as it ends).
    ['mousedown', 'pointerup', 'touchend'].forEach(function(type) {
      window.addEventListener(type, WEB.resumeSound, true);
    });
    window.addEventListener('blur', function() { WEB.setActive(false); });
    window.addEventListener('focus', function() { WEB.setActive(true); });
    document.addEventListener('visibilitychange', function() {
      WEB.setActive(!document.hidden && document.hasFocus());
    });
    window.addEventListener('resize', WEB.fit);
    if (window.ResizeObserver) new ResizeObserver(function() { WEB.fit(); }).observe(c.parentElement);
    // Leaving the page: what the program saved goes to the browser's storage now.
    window.addEventListener('pagehide', function() {
      try {
        FS.stat('/save/tq.cfg');
      } catch (e) {
        return;
      }
      WEB.flush('/save/tq.cfg');
    });
    document.addEventListener('fullscreenchange', function() {
      WEB.fit();
      Module._web_redraw();
      WEB.wake();
    });
    WEB.fit();
  },

  web_sleep__deps: ['$WEB'],
  web_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      WEB.wakeUp = wakeUp;
      if (ms > 0)
        WEB.timeout = setTimeout(WEB.wake, Math.ceil(ms));
      else
        WEB.channel.port2.postMessage(0);
    });
  },

  web_halt__deps: ['$WEB'],
  web_halt: function(code) {
    if (Module.onHalt) Module.onHalt(code);
    // The program's stack is put aside for good: nothing runs any more.
    Asyncify.handleSleep(function() {});
  },

  web_sound_start__deps: ['$WEB'],
  web_sound_start: function(rate, size) {
    if (Module.noAudio || typeof AudioWorkletNode !== 'function') return 0;
    return Asyncify.handleSleep(function(wakeUp) {
      WEB.sound = {ctx: null, node: null, gain: null, rate: rate, size: size, f0: -1,
                   blk: WEB.POST_BYTES, pend: {o: 0, n: 0, b: new Uint8Array(WEB.POST_BYTES)}};
      WEB.openSound(function(ok) {
        if (!ok) {
          WEB.sound = null;
          if (Module.soundHint) Module.soundHint(false);
        }
        wakeUp(ok);
      });
    });
  },

  web_sound_stop__deps: ['$WEB'],
  web_sound_stop: function() {
    var snd = WEB.sound;
    WEB.sound = null;
    if (snd && snd.ctx) snd.ctx.close();
    if (Module.soundHint) Module.soundHint(false);
  },

  web_sound_played__deps: ['$WEB'],
  web_sound_played: function() {
    var snd = WEB.sound;
    if (!snd) return -1;
    // Until the context runs, the play position stands at the ring's start: one block is
    // mixed ahead and waits there, so the music starts from its beginning.
    if (snd.f0 < 0) return 0;
    var sr = snd.ctx.sampleRate;
    // A little ahead of the audio clock, which the page reads in steps of a render
    // quantum: the block after this position then reaches the worklet in time.
    // Blocks smaller than WEB.POST_BYTES wait to be posted with the next one: the
    // position then leads by what such a block waits, so that it still arrives in time.
    var lead = 512 + (snd.blk < WEB.POST_BYTES ? (WEB.POST_BYTES - snd.blk) / 2 : 0);
    return Math.max(0, Math.floor((snd.ctx.currentTime * sr - snd.f0) * snd.rate / sr) + lead);
  },

  web_sound_write__deps: ['$WEB'],
  web_sound_write: function(offset, bytes, n) {
    var snd = WEB.sound;
    if (!snd || !snd.node) return;
    snd.blk = n;
    // Blocks that follow on in the ring gather in one copy (a view of the program's
    // memory would send all of it) and go to the worklet together once there are
    // WEB.POST_BYTES, at the ring's end, or before the worklet runs.
    var p = snd.pend;
    if (p.n > 0 && (offset !== p.o + p.n || p.n + n > p.b.length)) WEB.soundPost(snd);
    if (p.b.length < n) p.b = new Uint8Array(n);
    if (p.n === 0) p.o = offset;
    p.b.set(HEAPU8.subarray(bytes, bytes + n), p.n);
    p.n += n;
    if (p.n >= WEB.POST_BYTES || p.o + p.n >= snd.size || snd.f0 < 0) WEB.soundPost(snd);
  },

  web_sound_running__deps: ['$WEB'],
  web_sound_running: function() {
    var snd = WEB.sound;
    return snd && snd.f0 >= 0 && snd.ctx.state === 'running' ? 1 : 0;
  },

  web_sound_gain__deps: ['$WEB'],
  web_sound_gain: function(gain) {
    // Applied by the worklet as it plays (no gain node in the audio graph).
    var snd = WEB.sound;
    if (!snd) return;
    snd.gain = gain;
    if (snd.node) snd.node.port.postMessage({gain: gain});
  },

  web_request_frame__deps: ['$WEB'],
  web_request_frame: function() {
    if (WEB.frameAsked) return;
    WEB.frameAsked = true;
    requestAnimationFrame(function() {
      WEB.frameAsked = false;
      Module._web_frame();
    });
  },

  web_show_rgba__deps: ['$WEB'],
  web_show_rgba: function(rgba, width, height, x, y, w, h) {
    // One image over the program's memory, made again only when that memory grows.
    var img = WEB.image;
    if (!img || WEB.imageBuffer !== HEAPU8.buffer || WEB.imageAt !== rgba) {
      img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                          width, height);
      WEB.image = img;
      WEB.imageBuffer = HEAPU8.buffer;
      WEB.imageAt = rgba;
    }
    WEB.frameContext.putImageData(img, 0, 0, x, y, w, h);
    WEB.paint(x, y, w, h);
    if (Module.onFrame) Module.onFrame();
  },

  web_toggle_full_screen__deps: ['$WEB'],
  web_toggle_full_screen: function() {
    if (Module.toggleFullScreen) Module.toggleFullScreen();
  },

  web_cursor__deps: ['$WEB'],
  web_cursor: function(show) {
    if (WEB.canvas) WEB.canvas.style.cursor = show ? '' : 'none';
  },

  web_screen_size: function(wantWidth) {
    return wantWidth ? screen.width : screen.height;
  },

  web_text_entry__deps: ['$WEB'],
  web_text_entry: function(on) {
    WEB.typing = !!on;
    if (WEB.touch && WEB.field) {
      // Browsers that bring up the device's keyboard only inside a tap leave the field
      // unfocused here: the page's notice then asks for that tap.
      if (on) WEB.field.focus({preventScroll: true});
      else WEB.field.blur();
    }
    WEB.keyboardHint(WEB.typing);
  },

  web_menu_back: function() {
    if (Module.menuBack) Module.menuBack();
  },

  web_touch_only__deps: ['$WEB'],
  web_touch_only: function() {
    // Once a key has come from a real keyboard, the page has one.
    return WEB.touch && !WEB.keyboardSeen &&
        !(window.matchMedia && matchMedia('(any-pointer: fine)').matches) ? 1 : 0;
  },

  web_persist__deps: ['$WEB', '$IDBFS'],
  web_persist: function(path) {
    path = UTF8ToString(path);
    WEB.flush(path.charAt(0) === '/' ? path : FS.cwd() + '/' + path);
  },
});
