// The page's side of the web backend: waits that hand the browser its turn (Asyncify),
// key, focus and size events passed to the program, the canvas, full screen, and the
// copy of the saved-files folder in the browser's storage.
mergeInto(LibraryManager.library, {
  $WEB: {
    wakeUp: null,     // resumes the program's wait; set while it waits
    timeout: 0,
    channel: null,    // a zero-delay turn for the browser, without the timer's clamping
    active: true,
    canvas: null,
    context: null,
    frameAsked: false,
    syncing: false,
    syncAgain: false,
    sound: null,       // {ctx, node, gain, rate, f0}: f0 is the audio frame the ring began at
    soundWake: null,   // resumes plat_sound_open once sound plays (or cannot)
    swallowUp: '',     // the key that started sound: its release is not the game's either

    // Ends the program's current wait early (an event has come in).
    wake: function() {
      var w = WEB.wakeUp;
      if (!w) return;
      WEB.wakeUp = null;
      clearTimeout(WEB.timeout);
      w();
    },

    // Scales the canvas by the largest whole factor that fits the room it has (below
    // one frame, it shrinks to fit); pixels stay crisp.
    fit: function() {
      var c = WEB.canvas;
      if (!c) return;
      var full = document.fullscreenElement === c.parentElement;
      var w = window.innerWidth;
      var h = full ? window.innerHeight : window.innerHeight - (Module.reservedHeight || 0);
      var k = Math.floor(Math.min(w / 640, h / 480));
      var s = k >= 1 ? k : Math.max(0.25, Math.min(w / 640, h / 480));
      c.style.width = Math.floor(640 * s) + 'px';
      c.style.height = Math.floor(480 * s) + 'px';
    },

    setActive: function(on) {
      if (on === WEB.active) return;
      WEB.active = on;
      Module._web_activate(on ? 1 : 0);
      WEB.wake();
    },

    key: function(e, down) {
      if (down && WEB.soundWake) {
        // The key that lets the page play sound is taken for that alone.
        WEB.swallowUp = e.code;
        e.preventDefault();
        WEB.beginSound();
        return;
      }
      if (!down && e.code && e.code === WEB.swallowUp) {
        WEB.swallowUp = '';
        return;
      }
      var altGr = e.getModifierState && e.getModifierState('AltGraph');
      var mods = (!altGr && e.ctrlKey ? 1 : 0) | (!altGr && e.altKey ? 2 : 0);
      // The character the key types: one code point, not a name such as "Enter".
      var chars = Array.from(e.key || '');
      var cp = chars.length === 1 ? chars[0].codePointAt(0) : 0;
      var buf = Module._web_key_name();
      stringToUTF8(e.code || '', buf, 32);
      Module._web_key(down ? 1 : 0, e.repeat ? 1 : 0, mods, cp);
      // The browser keeps its own shortcuts; everything else is the game's.
      var browser = ((e.ctrlKey || e.metaKey) && !altGr) || e.code === 'F5' || e.code === 'F11' ||
          e.code === 'F12';
      if (!browser) e.preventDefault();
      WEB.wake();
    },

    // Runs inside the click or key press that allows sound: the context must start here.
    beginSound: function() {
      var wake = WEB.soundWake;
      WEB.soundWake = null;
      if (Module.say) Module.say('');
      var snd = WEB.sound;
      var AC = window.AudioContext || window.webkitAudioContext;
      try {
        try {
          snd.ctx = new AC({sampleRate: snd.rate, latencyHint: 'interactive'});
        } catch (e) {
          snd.ctx = new AC();  // the rate is then converted in the worklet
        }
        snd.ctx.resume();
      } catch (e) {
        console.warn('tqworm: no sound: ' + e);
        wake(0);
        return;
      }
      // The worklet: plays the ring from its start, wrapping, converting the rate when
      // the context runs at another; blocks arrive as messages.
      var code = "class TqRing extends AudioWorkletProcessor {" +
        "constructor(o) { super(); var p = o.processorOptions; this.size = p.size;" +
        " this.ring = new Float32Array(p.size); this.step = p.rate / sampleRate; this.f0 = -1;" +
        " this.port.onmessage = (e) => { var d = e.data, r = this.ring;" +
        "  for (var i = 0; i < d.b.length; i++) r[d.o + i] = (d.b[i] - 128) / 128; }; }" +
        "process(inputs, outputs) { var out = outputs[0][0];" +
        " if (this.f0 < 0) { this.f0 = currentFrame; this.port.postMessage(currentFrame); }" +
        " for (var i = 0; i < out.length; i++)" +
        "  out[i] = this.ring[Math.floor((currentFrame + i - this.f0) * this.step) % this.size];" +
        " return true; } }" +
        "registerProcessor('tq-ring', TqRing);";
      var url = URL.createObjectURL(new Blob([code], {type: 'application/javascript'}));
      snd.ctx.audioWorklet.addModule(url).then(function() {
        URL.revokeObjectURL(url);
        snd.node = new AudioWorkletNode(snd.ctx, 'tq-ring', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
          processorOptions: {size: snd.size, rate: snd.rate}});
        snd.gain = snd.ctx.createGain();
        snd.node.connect(snd.gain).connect(snd.ctx.destination);
        snd.node.port.onmessage = function(e) {
          snd.f0 = e.data;
          wake(1);
        };
      }).catch(function(e) {
        console.warn('tqworm: no sound: ' + e);
        wake(0);
      });
    },

    persist: function() {
      if (WEB.syncing) {
        WEB.syncAgain = true;
        return;
      }
      WEB.syncing = true;
      FS.syncfs(false, function(err) {
        WEB.syncing = false;
        if (err) console.warn('tqworm: the browser did not keep the saved files (' + err + ')');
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
    WEB.channel = new MessageChannel();
    WEB.channel.port1.onmessage = function() { WEB.wake(); };
    window.addEventListener('keydown', function(e) { WEB.key(e, true); });
    window.addEventListener('keyup', function(e) { WEB.key(e, false); });
    var gesture = function() { if (WEB.soundWake) WEB.beginSound(); };
    window.addEventListener('mousedown', gesture);
    window.addEventListener('touchstart', gesture);
    window.addEventListener('blur', function() { WEB.setActive(false); });
    window.addEventListener('focus', function() { WEB.setActive(true); });
    document.addEventListener('visibilitychange', function() {
      WEB.setActive(!document.hidden && document.hasFocus());
    });
    window.addEventListener('resize', WEB.fit);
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
        WEB.timeout = setTimeout(WEB.wake, ms);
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
      WEB.sound = {ctx: null, node: null, gain: null, rate: rate, size: size, f0: -1};
      WEB.soundWake = wakeUp;
      if (Module.say) Module.say('click or press a key to start');
    });
  },

  web_sound_stop__deps: ['$WEB'],
  web_sound_stop: function() {
    var snd = WEB.sound;
    WEB.sound = null;
    if (snd && snd.ctx) snd.ctx.close();
  },

  web_sound_played__deps: ['$WEB'],
  web_sound_played: function() {
    var snd = WEB.sound;
    if (!snd || snd.f0 < 0) return -1;
    var sr = snd.ctx.sampleRate;
    // A little ahead of the audio clock, which the page reads in steps of a render
    // quantum: the block after this position then reaches the worklet in time.
    return Math.max(0, Math.floor((snd.ctx.currentTime * sr - snd.f0) * snd.rate / sr) + 512);
  },

  web_sound_write__deps: ['$WEB'],
  web_sound_write: function(offset, bytes, n) {
    var snd = WEB.sound;
    if (snd && snd.node) snd.node.port.postMessage({o: offset, b: HEAPU8.slice(bytes, bytes + n)});
  },

  web_sound_gain__deps: ['$WEB'],
  web_sound_gain: function(gain) {
    var snd = WEB.sound;
    if (snd && snd.gain) snd.gain.gain.value = gain;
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
  web_show_rgba: function(rgba, width, height) {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    WEB.context.putImageData(new ImageData(pixels, width, height), 0, 0);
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

  web_persist__deps: ['$WEB'],
  web_persist: function() {
    WEB.persist();
  },
});
