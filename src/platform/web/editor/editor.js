// The level editor page: the script in a text editor beside the scene as the game draws it
// (the game's own reader, checker and drawing, in tqeditor.wasm), the reader's and the
// checker's messages at their lines, a picture that answers the pointer, and the player's
// levels kept in the browser's storage.
import {EditorState, Compartment} from '@codemirror/state';
import {EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection} from '@codemirror/view';
import {defaultKeymap, history, historyKeymap} from '@codemirror/commands';
import {syntaxHighlighting, defaultHighlightStyle, HighlightStyle} from '@codemirror/language';
import {setDiagnostics, lintGutter} from '@codemirror/lint';
import {tags} from '@lezer/highlight';
import {parseScript, scriptLanguage} from './script.js';

const STORE = 'tqworm-editor';
const RETURN = 'tqworm-editor-return';
const TEMPLATE = `# A new level: one box. Each plane is a face: xz the top, xy the
# left side, yz the right side (x y z width height).
scene
name "MY LEVEL"
time 90
growth 2
charges 4
music TQ_MOBIL
plane xz 0 0 0 16 16        # the top
start 15 8 3
plane xy 0 0 0 16 12        # the left side
plane yz 16 0 0 16 12       # the right side
`;

const $ = (id) => document.getElementById(id);
const colours = HighlightStyle.define([
  {tag: tags.keyword, color: '#f9c74f', fontWeight: 'bold'},
  {tag: tags.atom, color: '#90be6d'},
  {tag: tags.number, color: '#8ecae6'},
  {tag: tags.string, color: '#f4a261'},
  {tag: tags.comment, color: '#888', fontStyle: 'italic'},
  {tag: tags.variableName, color: '#e0e0e0'},
]);

// ---- storage: the player's levels, each saved as it is typed ----

function loadStore() {
  try {
    const s = JSON.parse(localStorage.getItem(STORE) || 'null');
    if (s && Array.isArray(s.levels) && s.levels.length) return s;
  } catch (e) { /* a damaged store starts afresh below */ }
  return {levels: [{id: 1, name: 'my level', text: TEMPLATE}], current: 1, next: 2};
}
const store = loadStore();
let storeBroken = false;
function saveStore() {
  try {
    localStorage.setItem(STORE, JSON.stringify(store));
  } catch (e) {
    if (!storeBroken) say('This browser keeps nothing for this page: download the level to keep it.');
    storeBroken = true;
  }
}
function currentLevel() {
  return store.levels.find((l) => l.id === store.current) || store.levels[0];
}

// ---- the program ----

let ready = false;
const api = {};
window.Module = {
  print: (t) => console.log(t),
  printErr: (t) => console.warn(t),
  onRuntimeInitialized() {
    api.init = Module.cwrap('ed_init', 'number', []);
    api.load = Module.cwrap('ed_load', 'number', ['number', 'number', 'string']);
    api.render = Module.cwrap('ed_render', 'number', ['number']);
    api.why = Module.cwrap('ed_why', 'string', []);
    api.pick = Module.cwrap('ed_pick', 'number', ['number', 'number']);
    if (!api.init()) { say('The editor cannot read the game\'s archive.'); return; }
    ready = true;
    refresh();
  },
};

function say(text) {
  $('where').textContent = text;
}

// ---- the text editor ----

const readOnly = new Compartment();
let example = null;  // the name of the built-in level shown, or null for the player's own
let timer = 0;
const extensions = [
  lineNumbers(), history(), drawSelection(), highlightActiveLine(), lintGutter(),
  EditorView.lineWrapping,
  keymap.of([...defaultKeymap, ...historyKeymap]),
  scriptLanguage, syntaxHighlighting(colours), syntaxHighlighting(defaultHighlightStyle),
  readOnly.of(EditorState.readOnly.of(false)),
  EditorView.theme({'&': {color: '#ddd', backgroundColor: '#181818'},
                    '.cm-gutters': {backgroundColor: '#222', color: '#777'},
                    '.cm-activeLine': {backgroundColor: '#ffffff0a'},
                    '&.cm-focused .cm-cursor': {borderLeftColor: '#fff'}}, {dark: true}),
  EditorView.updateListener.of((u) => {
    if (!u.docChanged) return;
    if (!example) {
      currentLevel().text = u.state.doc.toString();
      saveStore();
    }
    clearTimeout(timer);
    timer = setTimeout(refresh, 25);
  }),
];
window.editorTemplate = TEMPLATE;
// For the page's tests: whether the picture and the messages are of the text as it is.
window.editorSettled = () => ready && timer === 0;
const view = new EditorView({
  parent: $('text'),
  state: EditorState.create({doc: currentLevel().text, extensions}),
});
window.editorView = view;

// ---- reading the script and drawing it ----

let last = null;     // the last answer of the reader: its scenes and messages
let parsed = [];     // the statements of the text that answer was for
let shown = 1;       // the scene shown (from 1)
let good = false;    // whether the picture is of the text as it is
const canvas = $('picture');
const g = canvas.getContext('2d');
window.editorStats = {redraws: 0, slowest: 0, last: 0};

function fileName() {
  return example || (currentLevel().name.replace(/[^\w .-]/g, '_') + '.txt');
}

// The line a message belongs to: the one it names; for the checker's words about a level,
// the statement they are about (a plane, the start, a teleport) or else the level's scene.
function lineOf(message, scenes) {
  let m = /, line (\d+)/.exec(message);
  if (m) return +m[1];
  m = /^level (\d+) "(?:[^"\\]|\\.)*": (.*)$/.exec(message);
  const scene = m && scenes[+m[1] - 1];
  if (!scene) return 1;
  const what = m[2];
  const plane = /^plane (\d+)/.exec(what);
  if (plane && scene.planes[+plane[1] - 1]) return scene.planes[+plane[1] - 1].line;
  const gate = /^teleport '(.)' at \((\d+), (\d+)\)/.exec(what);
  const t = gate && scene.teleports.find((g) => g.tag === gate[1] && g.col === +gate[2] &&
                                                g.row === +gate[3]);
  if (t) return t.line;
  if (/^the (start|worm's step)/.test(what) && scene.start) return scene.start.line;
  return scene.line;
}

function refresh() {
  timer = 0;
  if (!ready) return;
  const t0 = performance.now();
  const text = view.state.doc.toString();
  const bytes = new TextEncoder().encode(text);
  const p = Module._malloc(bytes.length + 1);
  Module.HEAPU8.set(bytes, p);
  const answer = JSON.parse(Module.UTF8ToString(api.load(p, bytes.length, fileName())));
  Module._free(p);
  const scenes = parseScript(text);
  const msgs = [];
  if (answer.error) msgs.push({kind: 'error', text: answer.error});
  for (const t of answer.notices) msgs.push({kind: 'notice', text: t.replace(/^! /, '')});
  for (const t of answer.warnings) msgs.push({kind: 'warning', text: t});
  for (const t of answer.problems) msgs.push({kind: 'problem', text: t});
  for (const m of msgs) m.line = lineOf(m.text, scenes);
  showMessages(msgs);
  if (!answer.error) {
    last = answer;
    parsed = scenes;
    const pick = $('scenes');
    pick.innerHTML = '';
    answer.scenes.forEach((s, i) => {
      const o = document.createElement('option');
      o.value = i + 1;
      o.textContent = (i + 1) + ': ' + (s.name || '(no name)');
      pick.appendChild(o);
    });
    shown = Math.min(Math.max(shown, 1), Math.max(answer.scenes.length, 1));
    pick.value = shown;
    $('scenepick').hidden = answer.scenes.length < 2;
    draw();
  } else {
    good = false;
  }
  const ms = performance.now() - t0;
  const st = window.editorStats;
  st.redraws++;
  st.last = ms;
  st.slowest = Math.max(st.slowest, ms);
  st.doneAt = performance.now();
  canvas.dataset.text = answer.error ? canvas.dataset.text : text;
  canvas.dataset.redraws = String(st.redraws);
}

function draw() {
  if (!last || !last.scenes.length) {
    g.fillStyle = '#000';
    g.fillRect(0, 0, 640, 480);
    good = false;
    canvas.dataset.scene = '0';
    return;
  }
  const p = api.render(shown);
  if (!p) {
    good = false;
    say(api.why());
    return;
  }
  const img = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, p, 640 * 480 * 4).slice(),
                            640, 480);
  g.putImageData(img, 0, 0);
  good = true;
  canvas.dataset.scene = String(shown);
}

function showMessages(msgs) {
  const doc = view.state.doc;
  const diags = msgs.map((m) => {
    const line = doc.line(Math.min(Math.max(m.line, 1), doc.lines));
    return {from: line.from, to: line.to,
            severity: m.kind === 'error' || m.kind === 'problem' ? 'error'
                    : m.kind === 'warning' ? 'warning' : 'info',
            message: m.text};
  });
  view.dispatch(setDiagnostics(view.state, diags));
  const count = (k) => msgs.filter((m) => m.kind === k).length;
  const parts = [];
  const errors = count('error') + count('problem');
  parts.push(`<span class="${errors ? 'bad' : ''}">${errors} error${errors === 1 ? '' : 's'}</span>`);
  const warns = count('warning');
  parts.push(`<span class="${warns ? 'warn' : ''}">${warns} warning${warns === 1 ? '' : 's'}</span>`);
  const notes = count('notice');
  parts.push(`${notes} notice${notes === 1 ? '' : 's'}`);
  $('counts').innerHTML = parts.join(', ');
  $('counts').dataset.errors = String(errors);
  const box = $('messages');
  box.innerHTML = '';
  for (const m of msgs) {
    const d = document.createElement('div');
    d.className = m.kind;
    d.textContent = m.text;
    d.dataset.line = m.line;
    d.onclick = () => goToLine(m.line);
    box.appendChild(d);
  }
}

function goToLine(n, from, to) {
  const doc = view.state.doc;
  const line = doc.line(Math.min(Math.max(n, 1), doc.lines));
  view.dispatch({selection: {anchor: from ?? line.from, head: to ?? line.from},
                 scrollIntoView: true});
  view.focus();
}

$('scenes').onchange = () => {
  shown = +$('scenes').value;
  draw();
};

// ---- the picture answers the pointer ----

let tool = 'point';
let gateFirst = null;  // the first cell of a teleport pair being placed
function cellAt(ev) {
  const r = canvas.getBoundingClientRect();
  const x = Math.floor((ev.clientX - r.left - canvas.clientLeft) * 640 / canvas.clientWidth);
  const y = Math.floor((ev.clientY - r.top - canvas.clientTop) * 480 / canvas.clientHeight);
  if (!good) return null;
  const id = api.pick(x, y);
  if (!id) return null;
  const v = id - 1;
  return {plane: v >> 16, col: (v >> 8) & 255, row: v & 255};
}
// For the page's tests: the pixel of the picture nearest the middle of where the cell is
// seen, or null.
window.editorCellPixel = (plane, col, row) => {
  const want = 1 + (plane << 16 | col << 8 | row);
  const seen = [];
  for (let y = 0; y < 480; y++)
    for (let x = 0; x < 640; x++)
      if (api.pick(x, y) === want) seen.push([x, y]);
  if (!seen.length) return null;
  const mx = seen.reduce((a, p) => a + p[0], 0) / seen.length;
  const my = seen.reduce((a, p) => a + p[1], 0) / seen.length;
  const d = (p) => (p[0] - mx) ** 2 + (p[1] - my) ** 2;
  return seen.reduce((a, p) => (d(p) < d(a) ? p : a));
};
canvas.addEventListener('mousemove', (ev) => {
  const c = cellAt(ev);
  say(c ? `plane ${c.plane + 1}, column ${c.col}, row ${c.row}` : '');
});
canvas.addEventListener('click', (ev) => {
  const c = cellAt(ev);
  const scene = parsed[shown - 1];
  if (!c || !scene || !scene.planes[c.plane]) return;
  if (tool === 'point') {
    const gate = scene.teleports.find((t) => t.plane === c.plane && t.col === c.col &&
                                            t.row === c.row);
    const st = gate || (scene.start && scene.start.plane === c.plane &&
                        +scene.start.args[0] === c.col && +scene.start.args[1] === c.row
                        ? scene.start : scene.planes[c.plane]);
    goToLine(st.line, st.from, st.to);
    return;
  }
  if (example) { say('An example is read-only: keep a copy to change it.'); return; }
  if (tool === 'start') {
    const dir = scene.start && /^\d+$/.test(scene.start.args[2] || '') ? scene.start.args[2] : '1';
    placeStart(scene, c, dir);
  } else {
    if (!gateFirst) {
      gateFirst = c;
      $('toolhint').textContent = 'now click the other end';
      return;
    }
    placeGates(scene, gateFirst, c);
    gateFirst = null;
    $('toolhint').textContent = '';
  }
});
for (const b of document.querySelectorAll('#tools button')) {
  b.onclick = () => {
    tool = b.dataset.tool;
    gateFirst = null;
    $('toolhint').textContent = '';
    for (const o of document.querySelectorAll('#tools button')) o.classList.toggle('on', o === b);
  };
}

// A statement on its own line after the plane's statement (and after its own statements on
// that line), so that it belongs to that plane.
function insertAfterPlane(plane, text, changes) {
  changes.push({from: plane.lineTo, insert: '\n' + text});
}
// Takes a statement out: its whole line where it stands alone.
function removeStatement(st, changes) {
  if (st.alone) {
    const doc = view.state.doc;
    const to = Math.min(st.lineTo + 1, doc.length);
    changes.push({from: st.lineFrom, to});
  } else {
    changes.push({from: st.from, to: st.to});
  }
}
function placeStart(scene, c, dir) {
  const changes = [];
  if (scene.start) removeStatement(scene.start, changes);
  insertAfterPlane(scene.planes[c.plane], `start ${c.col} ${c.row} ${dir}`, changes);
  view.dispatch({changes});
}
function placeGates(scene, a, b) {
  const used = new Set(scene.teleports.map((t) => t.tag));
  const free = 'abcdefghijklmnopqrstuvwxyz'.split('').filter((l) => !used.has(l));
  if (free.length < 2) { say('This scene has no free teleport letters left.'); return; }
  const [x, y] = free;
  const changes = [];
  const pa = scene.planes[a.plane], pb = scene.planes[b.plane];
  if (pa === pb) {
    insertAfterPlane(pa, `teleport ${x} ${a.col} ${a.row} ${y} 1\nteleport ${y} ${b.col} ${b.row} ${x} 1`,
                     changes);
  } else {
    insertAfterPlane(pa, `teleport ${x} ${a.col} ${a.row} ${y} 1`, changes);
    insertAfterPlane(pb, `teleport ${y} ${b.col} ${b.row} ${x} 1`, changes);
  }
  view.dispatch({changes});
}

// ---- levels: the player's, the examples, files ----

function listLevels() {
  const sel = $('levels');
  sel.innerHTML = '';
  for (const l of store.levels) {
    const o = document.createElement('option');
    o.value = l.id;
    o.textContent = l.name;
    sel.appendChild(o);
  }
  sel.value = example ? '' : store.current;
}
function openOwn(id) {
  store.current = id;
  saveStore();
  example = null;
  $('examples').value = '';
  $('readonly').hidden = true;
  replaceText(currentLevel().text, false);
  listLevels();
}
function replaceText(text, ro) {
  // A fresh state: undo does not reach back into the level that was open before.
  view.setState(EditorState.create({doc: text, extensions}));
  view.dispatch({effects: readOnly.reconfigure(EditorState.readOnly.of(ro))});
  shown = 1;
  clearTimeout(timer);
  refresh();
}
function addLevel(name, text) {
  const id = store.next++;
  store.levels.push({id, name, text});
  openOwn(id);
}
$('levels').onchange = () => openOwn(+$('levels').value);
$('new').onclick = () => {
  const name = prompt('Name of the new level:', 'level ' + store.next);
  if (name) addLevel(name, TEMPLATE);
};
$('rename').onclick = () => {
  if (example) return;
  const l = currentLevel();
  const name = prompt('New name:', l.name);
  if (name) { l.name = name; saveStore(); listLevels(); }
};
$('delete').onclick = () => {
  if (example || !confirm(`Delete "${currentLevel().name}"?`)) return;
  store.levels = store.levels.filter((l) => l.id !== store.current);
  if (!store.levels.length) store.levels.push({id: store.next++, name: 'my level', text: TEMPLATE});
  openOwn(store.levels[0].id);
};

// A file's text: UTF-8 where it reads as UTF-8, else Windows-1251 (as the built-in levels
// are saved); the reader builds the same scenes from either.
function decode(buffer) {
  try {
    return new TextDecoder('utf-8', {fatal: true}).decode(buffer);
  } catch (e) {
    return new TextDecoder('windows-1251').decode(buffer);
  }
}
fetch('levels/index.json').then((r) => r.json()).then((names) => {
  for (const n of names) {
    const o = document.createElement('option');
    o.value = n;
    o.textContent = n.replace(/\.txt$/, '').replace(/_/g, ' ');
    $('examples').appendChild(o);
  }
}).catch(() => {});
async function openExample(name) {
  const r = await fetch('levels/' + name);
  if (!r.ok) throw new Error(name + ': ' + r.status);
  const text = decode(await r.arrayBuffer());
  example = name;
  $('readonly').hidden = false;
  $('levels').value = '';
  replaceText(text, true);
}
window.openExample = openExample;
$('examples').onchange = () => {
  const n = $('examples').value;
  if (n) openExample(n).catch((e) => say(String(e))); else openOwn(store.current);
};
$('copy').onclick = () => {
  const name = example.replace(/\.txt$/, '');
  $('examples').value = '';
  addLevel(name, view.state.doc.toString());
};
$('open').onclick = () => $('file').click();
$('file').onchange = async () => {
  const f = $('file').files[0];
  if (!f) return;
  if (f.size > 4 << 20) { say(f.name + ': more than 4 MiB, far more than any level script'); return; }
  addLevel(f.name.replace(/\.txt$/i, ''), decode(await f.arrayBuffer()));
  $('file').value = '';
};
$('download').onclick = () => {
  const blob = new Blob([view.state.doc.toString()], {type: 'text/plain'});
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = fileName();
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
};

// ---- play and share ----

async function linkOf(text) {
  const bytes = new TextEncoder().encode(text);
  const cs = new CompressionStream('deflate');
  const w = cs.writable.getWriter();
  w.write(bytes);
  w.close();
  const packed = new Uint8Array(await new Response(cs.readable).arrayBuffer());
  let s = '';
  for (let i = 0; i < packed.length; i += 0x8000)
    s += String.fromCharCode.apply(null, packed.subarray(i, i + 0x8000));
  return '#play=' + btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
$('play').onclick = async () => {
  const link = await linkOf(view.state.doc.toString());
  try {
    sessionStorage.setItem(RETURN, example ? 'example:' + example : 'own');
  } catch (e) { /* the game page then stays where it ends */ }
  location.href = 'index.html?file=' + encodeURIComponent(link);
};
$('link').onclick = async () => {
  const link = new URL('index.html', location.href).href + (await linkOf(view.state.doc.toString()));
  const f = $('share');
  f.hidden = false;
  f.value = link;
  f.select();
  if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => {});
};

// Back from the game to the example that was played.
let back = null;
try {
  back = sessionStorage.getItem(RETURN);
  sessionStorage.removeItem(RETURN);
} catch (e) { /* no session storage: the player's own level opens */ }
listLevels();
if (back && back.startsWith('example:')) openExample(back.slice(8)).catch(() => {});

if ('serviceWorker' in navigator && window.isSecureContext)
  navigator.serviceWorker.register('sw.js').catch(() => {});

const s = document.createElement('script');
s.src = 'tqeditor.js';
document.body.appendChild(s);
