// The level script as the editor sees it: the statements of each scene with where they lie
// in the text, to go from a cell of the picture to the statement that made it and to write
// statements in; and the colouring of its words.
import {StreamLanguage} from '@codemirror/language';

// Each statement's keyword and how many words follow it.
export const STATEMENTS = {
  scene: 0, name: 1, time: 1, growth: 1, charges: 1, music: 1, brief: 1,
  plane: 6, teleport: 5, start: 3, vis: 2,
};
export const ORIENTS = ['xy', 'yz', 'xz'];

// The words of one line with their offsets: blanks and commas part them, a text in double
// quotes is one word (a quote left open ends at the line end), and "#" where a statement
// could begin ends the line.
function lineWords(text, base) {
  const words = [];
  let i = 0;
  const n = text.length;
  while (i < n) {
    const c = text[i];
    if (c === ' ' || c === '\t' || c === ',' || c === '\r') { i++; continue; }
    const from = i;
    if (c === '"') {
      const close = text.indexOf('"', i + 1);
      i = close < 0 ? n : close + 1;
      words.push({word: text.slice(from + 1, close < 0 ? n : close), from: base + from,
                  to: base + i, quoted: true});
      continue;
    }
    while (i < n && !' \t,\r"'.includes(text[i])) i++;
    words.push({word: text.slice(from, i), from: base + from, to: base + i});
  }
  return words;
}

// The scenes of a script: per scene its statement's line, its planes (line, orient and
// the statement's range), its teleports (plane index, column, row, tag, line) and start.
// Lines count from 1.
export function parseScript(text) {
  const scenes = [];
  let scene = null;
  let offset = 0;
  const lines = text.split('\n');
  for (let ln = 0; ln < lines.length; ln++) {
    const words = lineWords(lines[ln], offset);
    let k = 0;
    while (k < words.length) {
      const w = words[k];
      if (!w.quoted && w.word.startsWith('#')) break;
      const count = w.quoted ? undefined : STATEMENTS[w.word];
      if (count === undefined) { k++; continue; }
      const args = words.slice(k + 1, k + 1 + count);
      const end = args.length ? args[args.length - 1].to : w.to;
      const st = {line: ln + 1, from: w.from, to: end, lineFrom: offset,
                  lineTo: offset + lines[ln].length, args: args.map((a) => a.word),
                  alone: k === 0 && k + 1 + count >= words.length};
      k += 1 + count;
      if (w.word === 'scene') {
        scene = {line: ln + 1, planes: [], teleports: [], start: null, st};
        scenes.push(scene);
        continue;
      }
      if (!scene) continue;
      if (w.word === 'plane') {
        if (ORIENTS.includes(st.args[0])) scene.planes.push(st);
      } else if (w.word === 'teleport' && scene.planes.length) {
        scene.teleports.push(Object.assign(st, {
          plane: scene.planes.length - 1, col: +st.args[1], row: +st.args[2],
          tag: st.args[0]}));
      } else if (w.word === 'start' && scene.planes.length) {
        scene.start = Object.assign(st, {plane: scene.planes.length - 1});
      }
    }
    offset += lines[ln].length + 1;
  }
  return scenes;
}

// Colours: keywords, numbers, quoted texts and comments.
export const scriptLanguage = StreamLanguage.define({
  name: 'levelscript',
  startState: () => ({atStatement: true}),
  token(stream, state) {
    if (stream.sol()) state.atStatement = true;
    if (stream.eatSpace() || stream.eat(',')) return null;
    if (stream.peek() === '#' && state.atStatement) {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.eat('"')) {
      if (!stream.skipTo('"')) stream.skipToEnd(); else stream.next();
      state.atStatement = true;
      return 'string';
    }
    stream.eatWhile(/[^\s,"]/);
    const w = stream.current();
    state.atStatement = true;
    if (Object.prototype.hasOwnProperty.call(STATEMENTS, w)) return 'keyword';
    if (ORIENTS.includes(w)) return 'atom';
    if (/^-?\d+$/.test(w)) return 'number';
    return 'variableName';
  },
});
