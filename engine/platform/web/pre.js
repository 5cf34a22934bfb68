// Runs inside the program's module before main. In the page: the data folder is an IndexedDB mount,
// read back before main starts, so the store opens on the saved progress. Under node (headless
// replays): the current folder of the host is visible at its own path, so relative paths in the
// arguments mean what they mean to the shell.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['STROKEFALL_CONTENT'] = '/content';
  if (ENVIRONMENT_IS_NODE) {
    var cwd = process.cwd();
    if (cwd !== '/') {
      FS.mkdirTree(cwd);
      FS.mount(NODEFS, { root: cwd }, cwd);
      FS.chdir(cwd);
    }
    return;
  }
  var dataDir = Module['dataDir'] || '/data';
  FS.mkdirTree(dataDir);
  FS.mount(IDBFS, {}, dataDir);
  addRunDependency('syncfs-load');
  FS.syncfs(true, function (e) {
    if (e) err('###:Web: the saved data could not be read: ' + e);
    // Every copy to IndexedDB rewrites a changed file whole, so the log starts afresh past a size.
    var log = dataDir + '/strokefall.log';
    try {
      if (FS.stat(log).size > 256 * 1024) FS.rename(log, log + '.1');
    } catch (missing) {}
    removeRunDependency('syncfs-load');
  });
});
