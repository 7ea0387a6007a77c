// The page's side of links and drops: a Share panel that offers each kept game record (the
// last game, each hall-of-fame entry with one) as a link to copy or share and as a .tqr file,
// and the level script of a #play= link as a file; a file button and drops on the page that
// hand a record or a level script to the program; the line that says why one was refused;
// the browser's own DecompressionStream for the program's links; and, when the page is served
// by a world hall of fame server, sending a hall-of-fame game there (by a button, or each new
// one when the player chose so) and showing the rank it got.
mergeInto(LibraryManager.library, {
  $WEBSHARE__deps: ['$WEB', '$FS'],
  $WEBSHARE: {
    panel: null,
    rows: null,
    notice: null,
    field: null,
    button: null,
    seen: '',          // what the record files were at the last look (name:size:mtime)
    world: null,       // the world hall of fame's /api/levels answer, when this page's server is one
    hallKeys: {},      // the hall-of-fame records at the last look, by worldKey

    base: function() {
      return Module.linkBase || (location.origin + location.pathname);
    },

    b64: function(bytes) {
      var s = '';
      for (var i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    },

    unb64: function(text) {
      var s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
      var b = new Uint8Array(s.length);
      for (var i = 0; i < s.length; i++) b[i] = s.charCodeAt(i);
      return b;
    },

    // The bytes through a compression or decompression stream ('deflate': zlib's format).
    through: function(stream, bytes) {
      var w = stream.writable.getWriter();
      w.write(bytes).catch(function() {});
      w.close().catch(function() {});
      return new Response(stream.readable).arrayBuffer().then(function(b) {
        return new Uint8Array(b);
      });
    },

    link: function(kind, bytes) {
      return WEBSHARE.through(new CompressionStream('deflate'), bytes).then(function(packed) {
        return WEBSHARE.base() + '#' + kind + '=' + WEBSHARE.b64(packed);
      });
    },

    // A record's hall-of-fame name, score and level, from its trailer; null if it is none
    // (the program checks it whole when it opens it).
    describe: function(b) {
      if (b.length < 151 || b[0] !== 0x54 || b[1] !== 0x51 || b[2] !== 0x52 || b[3] !== 0x50)
        return null;
      // The trailer closes the record: its last 59 bytes, whatever the header holds.
      var t = b.length - 59;
      var score = (b[t + 1] | b[t + 2] << 8 | b[t + 3] << 16 | b[t + 4] << 24) >>> 0;
      var level = b[t + 5] | b[t + 6] << 8;
      var name = '';
      for (var i = t + 23; i < t + 55 && b[i]; i++)
        name += b[i] >= 0x20 && b[i] < 0x7f ? String.fromCharCode(b[i]) : '?';
      return {score: score, level: level, name: name};
    },

    // The records the program keeps in its folder: last.tqr and hall01.tqr .. hall10.tqr.
    records: function() {
      var out = [];
      var names = ['last.tqr'];
      for (var i = 1; i <= 10; i++) names.push('hall' + (i < 10 ? '0' : '') + i + '.tqr');
      names.forEach(function(f, i) {
        var path = '/save/' + f, bytes;
        try {
          bytes = FS.readFile(path);
        } catch (e) {
          return;
        }
        var d = WEBSHARE.describe(bytes);
        if (!d) return;
        var label = i === 0 ? 'Last game' : 'Hall of fame ' + i + ': ' + (d.name || '?');
        out.push({file: f, bytes: bytes, kind: 'watch',
                  label: label + ', score ' + d.score + ', level ' + d.level});
      });
      return out;
    },

    // ---- The world hall of fame, when the server of this page is one ----------------------
    // What the player chose and what each record got are kept in the browser's storage:
    // tq-world-send ('1' send each new hall-of-fame game, '0' not), tq-world-sent (by record).
    store: function(key, value) {
      try {
        if (value === undefined) return localStorage.getItem(key);
        localStorage.setItem(key, value);
      } catch (e) {}
      return null;
    },

    // A record by its length and checksum (its last four bytes).
    worldKey: function(b) {
      var n = b.length;
      return n + ':' + ((b[n - 4] | b[n - 3] << 8 | b[n - 2] << 16 | b[n - 1] << 24) >>> 0);
    },

    worldSent: function() {
      try {
        var m = JSON.parse(WEBSHARE.store('tq-world-sent') || '{}');
        return m && typeof m === 'object' ? m : {};
      } catch (e) {
        return {};
      }
    },

    worldKeep: function(key, v) {
      var m = WEBSHARE.worldSent();
      if (v) m[key] = v; else delete m[key];
      WEBSHARE.store('tq-world-sent', JSON.stringify(m));
      if (WEBSHARE.panel && !WEBSHARE.panel.hidden) WEBSHARE.redraw();
    },

    worldProbe: function() {
      if (typeof fetch !== 'function' || location.protocol === 'file:') return;
      // The server marks its files (the small manifest is one); a plain file server is not
      // asked for what it lacks.
      fetch('manifest.webmanifest').then(function(r) {
        if (!r.headers.get('X-Tqworm-World')) return null;
        return fetch('api/levels', {cache: 'no-store'}).then(function(r) {
          return r.ok ? r.json() : null;
        });
      }).then(function(j) {
        if (!j || !Array.isArray(j.builds)) return;
        WEBSHARE.world = j;
        // Games still being verified when the page was left: their verdict is asked again.
        var sent = WEBSHARE.worldSent();
        Object.keys(sent).forEach(function(k) {
          if (sent[k].state === 'pending' && sent[k].id) WEBSHARE.worldPoll(k, sent[k].id, 30);
        });
        if (WEBSHARE.panel && !WEBSHARE.panel.hidden) WEBSHARE.redraw();
      }, function() {});
    },

    // The verdict kept and told in one line.
    worldVerdict: function(key, j) {
      if (j.state === 'verified') {
        WEBSHARE.worldKeep(key, {state: 'verified', id: j.id, rank: j.rank});
        WEBSHARE.say('World hall of fame: rank ' + j.rank + '.', true);
      } else if (j.state === 'refused') {
        WEBSHARE.worldKeep(key, {state: 'refused', reason: j.reason || ''});
        WEBSHARE.say('The world hall of fame refused this game: ' + (j.reason || 'no reason given'));
      } else if (j.state === 'pending' && j.id) {
        WEBSHARE.worldKeep(key, {state: 'pending', id: j.id});
        WEBSHARE.worldPoll(key, j.id, 30);
      } else {
        WEBSHARE.worldKeep(key, null);
        WEBSHARE.say('The world hall of fame cannot take games now; try again later.');
      }
    },

    worldPoll: function(key, id, left) {
      setTimeout(function() {
        fetch('api/records/' + id + '/state', {cache: 'no-store'}).then(function(r) {
          return r.json();
        }).then(function(j) {
          if (j.state === 'pending' && left > 0) WEBSHARE.worldPoll(key, id, left - 1);
          else if (j.state !== 'pending') WEBSHARE.worldVerdict(key, j);
        }, function() {
          if (left > 0) WEBSHARE.worldPoll(key, id, left - 1);
        });
      }, 2000);
    },

    // Sends a record (with the level script of the page's #play= link when the game was
    // made on it) and waits for its verdict.
    worldSend: function(bytes) {
      var key = WEBSHARE.worldKey(bytes);
      var post = function(script) {
        var body = new Blob([bytes], {type: 'application/octet-stream'});
        if (script) {
          body = new FormData();
          body.append('record', new Blob([bytes]), 'game.tqr');
          body.append('script', new Blob([script]), 'levels.txt');
        }
        return fetch('api/records?wait=30', {method: 'POST', body: body}).then(function(r) {
          return r.json().then(function(j) { return {status: r.status, j: j}; });
        });
      };
      WEBSHARE.worldKeep(key, {state: 'sending'});
      post(null).then(function(a) {
        if (a.status === 422 && WEBSHARE.level && /level script/.test(a.j.reason || ''))
          return post(WEBSHARE.level);
        return a;
      }).then(function(a) {
        WEBSHARE.worldVerdict(key, a.j);
      }, function() {
        WEBSHARE.worldKeep(key, null);
        WEBSHARE.say('The world hall of fame could not be reached; try again later.');
      });
    },

    // What the world hall of fame made of a record, for its row.
    worldText: function(v) {
      if (!v) return '';
      if (v.state === 'verified') return ', world rank ' + v.rank;
      if (v.state === 'refused') return ', refused by the world hall of fame';
      return ', being verified';
    },

    // The hall-of-fame records now; those that came since the last look and carry a name
    // (the entry's name typed in) are sent when the player chose so, or offered once.
    worldLook: function() {
      var now = {}, fresh = [];
      WEBSHARE.records().forEach(function(it) {
        if (it.file === 'last.tqr') return;
        var k = WEBSHARE.worldKey(it.bytes);
        now[k] = true;
        if (!WEBSHARE.hallKeys[k] && WEBSHARE.describe(it.bytes).name) fresh.push(it);
      });
      WEBSHARE.hallKeys = now;
      if (!WEBSHARE.world || !fresh.length) return;
      var choice = WEBSHARE.store('tq-world-send');
      var sent = WEBSHARE.worldSent();
      fresh.forEach(function(it) {
        if (sent[WEBSHARE.worldKey(it.bytes)]) return;
        if (choice === '1') WEBSHARE.worldSend(it.bytes);
        else if (choice !== '0')
          WEBSHARE.say('A hall-of-fame game! Share sends it to the world hall of fame.', false);
      });
    },

    worldRows: function() {
      var r = document.createElement('div');
      r.className = 'tq-share-row';
      r.id = 'tq-world';
      var label = document.createElement('label');
      var box = document.createElement('input');
      box.type = 'checkbox';
      box.id = 'tq-world-auto';
      box.tabIndex = -1;
      box.checked = WEBSHARE.store('tq-world-send') === '1';
      box.addEventListener('change', function() {
        WEBSHARE.store('tq-world-send', box.checked ? '1' : '0');
      });
      label.appendChild(box);
      label.appendChild(document.createTextNode(
          ' Send each new hall-of-fame game to the world hall of fame'));
      r.appendChild(label);
      var a = document.createElement('a');
      a.href = 'world.html';
      a.target = '_blank';
      a.textContent = 'World hall of fame';
      a.style.color = '#cc9';
      r.appendChild(a);
      return r;
    },

    // What the record files are now, to redraw the panel when they change.
    look: function() {
      var s = '';
      ['last.tqr'].concat([1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map(function(i) {
        return 'hall' + (i < 10 ? '0' : '') + i + '.tqr';
      })).forEach(function(f) {
        try {
          var st = FS.stat('/save/' + f);
          s += f + ':' + st.size + ':' + (+st.mtime) + ';';
        } catch (e) {}
      });
      return s;
    },

    download: function(name, bytes) {
      var url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
    },

    // The link made last is shown in the field too, selected, for a browser without a
    // clipboard for the page.
    copy: function(link) {
      WEBSHARE.field.value = link;
      WEBSHARE.field.hidden = false;
      WEBSHARE.field.select();
      var done = function(ok) {
        WEBSHARE.say(ok ? 'The link is copied.' : 'Copy the link from the field.', true);
      };
      if (navigator.clipboard && navigator.clipboard.writeText)
        navigator.clipboard.writeText(link).then(function() { done(true); },
                                                 function() { done(false); });
      else
        done(false);
    },

    button_: function(text, act) {
      var b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1;
      b.textContent = text;
      b.addEventListener('click', function(e) {
        e.currentTarget.blur();
        act();
      });
      return b;
    },

    row: function(item) {
      var r = document.createElement('div');
      r.className = 'tq-share-row';
      r.dataset.file = item.file;
      var label = document.createElement('span');
      label.textContent = item.label;
      r.appendChild(label);
      var title = 'TORQUAL RUDO VODEDOVEV';
      if (item.kind) {
        r.appendChild(WEBSHARE.button_('Copy link', function() {
          WEBSHARE.link(item.kind, item.bytes).then(WEBSHARE.copy);
        }));
        if (navigator.share) {
          r.appendChild(WEBSHARE.button_('Share', function() {
            WEBSHARE.link(item.kind, item.bytes).then(function(link) {
              WEBSHARE.field.value = link;
              navigator.share({title: title, url: link}).catch(function() {});
            });
          }));
        }
      }
      r.appendChild(WEBSHARE.button_(item.kind === 'watch' ? 'Download .tqr' : 'Download script',
                                     function() { WEBSHARE.download(item.file, item.bytes); }));
      if (WEBSHARE.world && /^hall/.test(item.file)) {
        var v = WEBSHARE.worldSent()[WEBSHARE.worldKey(item.bytes)];
        label.textContent += WEBSHARE.worldText(v);
        if (!v || v.state === 'refused' || v.state === 'sending') {
          var send = WEBSHARE.button_('Send to the world hall of fame', function() {
            WEBSHARE.worldSend(item.bytes);
          });
          send.className = 'tq-world-send';
          r.appendChild(send);
        }
      }
      return r;
    },

    redraw: function() {
      var items = WEBSHARE.records();
      var level = WEBSHARE.level;
      if (level) items.push({file: 'level.txt', bytes: level, kind: 'play',
                             label: 'The level script of the link'});
      WEBSHARE.rows.textContent = '';
      if (WEBSHARE.world) WEBSHARE.rows.appendChild(WEBSHARE.worldRows());
      items.forEach(function(it) { WEBSHARE.rows.appendChild(WEBSHARE.row(it)); });
      if (!items.length) {
        var none = document.createElement('div');
        none.textContent = 'No game kept yet: a game played to its end is kept here.';
        WEBSHARE.rows.appendChild(none);
      }
    },

    // A file for the program, as if dropped on its window: it opens it from the menu.
    give: function(name, bytes) {
      try {
        FS.mkdir('/drop');
      } catch (e) {}
      var safe = (name.replace(/^.*[\\/]/, '').replace(/[^\w.\- ]/g, '_') || 'file').slice(0, 60);
      var path = '/drop/' + safe;
      FS.writeFile(path, bytes);
      stringToUTF8(path, Module._web_drop_path(), 512);
      Module._web_dropped();
      WEB.wake();
    },

    // A file far larger than any record or level script is refused here, as the program
    // would refuse it, without being read into the page's memory.
    MAX_FILE: 4 << 20,

    giveFiles: function(files) {
      Array.from(files || []).forEach(function(f) {
        if (f.size > WEBSHARE.MAX_FILE) {
          WEBSHARE.say('cannot open ' + f.name + ': too large for a game record or a level script');
          return;
        }
        f.arrayBuffer().then(function(b) { WEBSHARE.give(f.name, new Uint8Array(b)); });
      });
    },

    // One line over the top of the page; a click or the next line takes it away.
    say: function(text, brief) {
      var n = WEBSHARE.notice;
      if (!n) return;
      n.textContent = text;
      n.hidden = !text;
      clearTimeout(WEBSHARE.sayTimer);
      if (text) WEBSHARE.sayTimer = setTimeout(function() { n.hidden = true; }, brief ? 3000 : 15000);
    },

    // The level script of a #play= link, kept for its download.
    keepLevel: function() {
      var m = /#play=([A-Za-z0-9_-]+)/.exec(location.hash);
      if (!m || typeof DecompressionStream !== 'function') return;
      try {
        WEBSHARE.through(new DecompressionStream('deflate'), WEBSHARE.unb64(m[1]))
            .then(function(b) {
              if (b.length && b.length <= 65536) {
                WEBSHARE.level = b;
                WEBSHARE.button.hidden = false;
                if (WEBSHARE.panel && !WEBSHARE.panel.hidden) WEBSHARE.redraw();
              }
            }, function() {});
      } catch (e) {}
    },

    install: function() {
      var css = document.createElement('style');
      css.textContent =
          '#tq-share-button { position: fixed; top: 6px; right: 6px; z-index: 20; }' +
          '#tq-share-button, #tq-share button { font: 13px sans-serif; background: #222;' +
          ' color: #ddd; border: 1px solid #555; padding: 3px 10px; cursor: pointer; }' +
          '#tq-share { position: fixed; top: 34px; right: 6px; z-index: 20; max-width: 96vw;' +
          ' background: rgba(0,0,0,0.9); border: 1px solid #555; padding: 8px; color: #ccc;' +
          ' font: 13px sans-serif; }' +
          '#tq-share[hidden], #tq-share-button[hidden], #tq-notice[hidden],' +
          ' #tq-share-link[hidden] { display: none; }' +
          '.tq-share-row { display: flex; gap: 6px; align-items: center; margin: 3px 0; }' +
          '.tq-share-row span { flex: 1; white-space: nowrap; }' +
          '#tq-share-link { width: 100%; box-sizing: border-box; margin-top: 6px; }' +
          '#tq-notice { position: fixed; top: 6px; left: 50%; transform: translateX(-50%);' +
          ' z-index: 21; background: rgba(60,0,0,0.9); color: #fff; border: 1px solid #a55;' +
          ' padding: 6px 14px; font: 14px sans-serif; max-width: 80vw; }' +
          '#tq-share-button.tq-fresh { background: #553; color: #fff; border-color: #aa7; }' +
          'body.tq-dragging { outline: 3px dashed #888; outline-offset: -6px; }';
      document.head.appendChild(css);

      var button = document.createElement('button');
      button.id = 'tq-share-button';
      button.type = 'button';
      button.tabIndex = -1;
      button.textContent = 'Share';
      var panel = document.createElement('div');
      panel.id = 'tq-share';
      panel.hidden = true;
      var rows = document.createElement('div');
      panel.appendChild(rows);
      var field = document.createElement('input');
      field.id = 'tq-share-link';
      field.readOnly = true;
      field.hidden = true;
      field.tabIndex = -1;
      field.setAttribute('aria-label', 'Link');
      var chooser = document.createElement('input');
      chooser.type = 'file';
      chooser.id = 'tq-open-file';
      chooser.accept = '.tqr,.txt';
      chooser.multiple = true;
      chooser.hidden = true;
      chooser.addEventListener('change', function() {
        WEBSHARE.giveFiles(chooser.files);
        chooser.value = '';
        panel.hidden = true;
      });
      var open = WEBSHARE.button_('Open a game record or a level script...', function() {
        chooser.click();
      });
      open.id = 'tq-open';
      var foot = document.createElement('div');
      foot.className = 'tq-share-row';
      foot.appendChild(open);
      panel.appendChild(foot);
      panel.appendChild(field);
      panel.appendChild(chooser);
      var notice = document.createElement('div');
      notice.id = 'tq-notice';
      notice.hidden = true;
      notice.addEventListener('click', function() { notice.hidden = true; });
      document.body.appendChild(button);
      document.body.appendChild(panel);
      document.body.appendChild(notice);
      WEBSHARE.panel = panel;
      WEBSHARE.rows = rows;
      WEBSHARE.field = field;
      WEBSHARE.notice = notice;
      WEBSHARE.button = button;
      // Keys typed into the panel are not the game's.
      panel.addEventListener('keydown', function(e) { e.stopPropagation(); });
      panel.addEventListener('keyup', function(e) { e.stopPropagation(); });
      button.addEventListener('click', function(e) {
        e.currentTarget.blur();
        button.textContent = 'Share';
        button.classList.remove('tq-fresh');
        panel.hidden = !panel.hidden;
        if (!panel.hidden) WEBSHARE.redraw();
      });
      // A game ended, a name entered: the records change, and the panel with them.
      // A game that has just ended is offered: the button says so until it is opened.
      WEBSHARE.seen = WEBSHARE.look();
      WEBSHARE.worldLook();
      WEBSHARE.worldProbe();
      setInterval(function() {
        var now = WEBSHARE.look();
        if (now === WEBSHARE.seen) return;
        WEBSHARE.seen = now;
        WEBSHARE.worldLook();
        if (!panel.hidden) {
          WEBSHARE.redraw();
        } else {
          button.textContent = 'Share this game';
          button.classList.add('tq-fresh');
        }
      }, 1000);

      // Files dropped anywhere on the page.
      var depth = 0;
      window.addEventListener('dragenter', function(e) {
        e.preventDefault();
        depth++;
        document.body.classList.add('tq-dragging');
      });
      window.addEventListener('dragleave', function() {
        if (--depth <= 0) {
          depth = 0;
          document.body.classList.remove('tq-dragging');
        }
      });
      window.addEventListener('dragover', function(e) { e.preventDefault(); });
      window.addEventListener('drop', function(e) {
        e.preventDefault();
        depth = 0;
        document.body.classList.remove('tq-dragging');
        if (e.dataTransfer) WEBSHARE.giveFiles(e.dataTransfer.files);
      });
      WEBSHARE.keepLevel();
    },
  },

  web_share_install__deps: ['$WEBSHARE'],
  web_share_install: function() {
    WEBSHARE.install();
  },

  web_notice__deps: ['$WEBSHARE'],
  web_notice: function(line) {
    WEBSHARE.say(UTF8ToString(line));
  },

  web_inflate__deps: ['$WEBSHARE'],
  web_inflate: function(input, n, out, cap, got) {
    if (typeof DecompressionStream !== 'function') return 0;
    return Asyncify.handleSleep(function(wakeUp) {
      var bytes = HEAPU8.slice(input, input + n);
      var ds = new DecompressionStream('deflate');
      var w = ds.writable.getWriter();
      w.write(bytes).catch(function() {});
      w.close().catch(function() {});
      var reader = ds.readable.getReader();
      var parts = [], total = 0;
      var next = function() {
        reader.read().then(function(r) {
          if (r.done) {
            var at = out;
            parts.forEach(function(p) {
              HEAPU8.set(p, at);
              at += p.length;
            });
            HEAPU32[got >> 2] = total;
            wakeUp(1);
            return;
          }
          total += r.value.length;
          if (total > cap) {
            reader.cancel().catch(function() {});
            wakeUp(2);
            return;
          }
          parts.push(r.value);
          next();
        }, function() { wakeUp(0); });
      };
      next();
    });
  },
});
