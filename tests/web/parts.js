// The cases of a browser test file fall into parts that can run side by side, each in a
// process of its own with its own browser and server: `node FILE PART` runs only that
// part's cases (and those of no part, such as the check of the console), `node FILE` all.
'use strict';
const path = require('node:path');
const {test} = require('node:test');

function parts(names) {
  const only = process.argv[2];
  if (only !== undefined && !names.includes(only)) {
    console.error(`${path.basename(process.argv[1])}: no part "${only}" (its parts: ` +
                  `${names.join(', ')})`);
    process.exit(2);
  }
  // part(name) is test() for a case of that part, or nothing when another part runs.
  const part = (name) => (only === undefined || only === name ? test : () => {});
  // Where a run keeps its screenshots: a folder of its own when it runs one part.
  part.shots = (dir) => (only === undefined ? dir : path.join(dir, only));
  return part;
}

module.exports = {parts};
