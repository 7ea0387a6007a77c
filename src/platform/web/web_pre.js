// Before the program starts: the saved-files folder is taken from the browser's storage
// (IndexedDB) and made the current folder, where the program keeps "tq.cfg". Storage that
// is blocked, missing or never answers leaves the folder in memory only (Module.storageBroken):
// the game plays all the same, and the page says that nothing is kept.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  FS.chdir('/save');
  addRunDependency('tq-saved');
  var waiting = true;
  var done = function(err) {
    if (!waiting) return;
    waiting = false;
    clearTimeout(timer);
    if (err) {
      Module.storageBroken = true;
      console.warn('tqworm: saved settings could not be read from the browser (' + err + ')');
      // A file flushed to the folder (fsync) would ask the storage again, and wait for
      // it or end the program: the folder stays in memory, and a flush has nothing to do.
      IDBFS.syncfs = function(mount, populate, callback) { callback(null); };
    }
    removeRunDependency('tq-saved');
  };
  // A browser that holds the request without an answer: the game starts after a while.
  var timer = setTimeout(function() { done('no answer from the storage'); }, 5000);
  try {
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
    FS.syncfs(true, done);
  } catch (e) {
    done(e);
  }
});
// A link to a game record or a level script (#watch=..., #play=...) is opened after the
// intro, as -open opens one.
if (/#(watch|play)=/.test(location.hash)) {
  Module.arguments = Module.arguments || [];
  Module.arguments.push('-open', location.hash);
}
