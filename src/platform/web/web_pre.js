// Before the program starts: the saved-files folder is taken from the browser's storage
// (IndexedDB) and made the current folder, where the program keeps "tq.cfg".
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  FS.chdir('/save');
  addRunDependency('tq-saved');
  FS.syncfs(true, function(err) {
    if (err) console.warn('tqworm: saved settings could not be read from the browser (' + err + ')');
    removeRunDependency('tq-saved');
  });
});
