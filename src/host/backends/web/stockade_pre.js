// Runs before the game starts (--pre-js): the data folder is mounted on IndexedDB and read
// back, and a ?script= file is fetched from beside the page, before anything reads either.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  var store = Module.stockadeStore = {lasting: false, busy: false, again: false};
  var noStorage = function(why) {
    console.warn('stockade: progress will not be kept: ' + why);
    if (Module.stockadeNoStorage) Module.stockadeNoStorage();
  };
  FS.mkdir('/data');
  // Without IndexedDB the folder stays in memory (checked first: IDBFS would stop the program).
  var indexedDB = null;
  try {
    indexedDB = window.indexedDB;
  } catch (e) {
  }
  if (!indexedDB) {
    noStorage('this browser offers no IndexedDB here');
    return;
  }
  try {
    FS.mount(IDBFS, {}, '/data');
  } catch (e) {
    noStorage(e);
    return;
  }
  addRunDependency('stockade-data');
  try {
    FS.syncfs(true, function(error) {
      if (error) noStorage(error);
      else store.lasting = true;
      removeRunDependency('stockade-data');
    });
  } catch (e) {
    noStorage(e);
    removeRunDependency('stockade-data');
  }
});

// The data folder goes to IndexedDB after each save, one copy at a time: a save made while one
// is under way is copied after it. A failure (the quota, say) keeps the last good copy there,
// and play goes on. A page being hidden or left copies it once more, in case.
Module.stockadeFlush = function() {
  var store = Module.stockadeStore;
  if (!store || !store.lasting) return;
  if (store.busy) {
    store.again = true;
    return;
  }
  store.busy = true;
  FS.syncfs(false, function(error) {
    store.busy = false;
    if (error) console.error('stockade: the saved game cannot be kept in this browser (' + error +
                             '); playing on, the last good save stays');
    if (store.again) {
      store.again = false;
      Module.stockadeFlush();
    }
  });
};
document.addEventListener('visibilitychange', function() {
  if (document.visibilityState === 'hidden') Module.stockadeFlush();
});
window.addEventListener('pagehide', function() { Module.stockadeFlush(); });

Module.preRun.push(function() {
  var script = new URLSearchParams(window.location.search).get('script');
  // Only a file beside the page: plain names below its folder, never another site or a way up.
  var beside = /^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*$/.test(script || '');
  if (!beside || script.split('/').indexOf('..') >= 0) return;
  addRunDependency('stockade-script');
  fetch(script).then(function(response) {
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.arrayBuffer();
  }).then(function(bytes) {
    var folder = script.split('/').slice(0, -1).join('/');
    if (folder) FS.mkdirTree('/' + folder);
    FS.writeFile('/' + script, new Uint8Array(bytes));
  }).catch(function(error) {
    console.warn('stockade: cannot fetch ' + script + ': ' + error);
  }).finally(function() {
    removeRunDependency('stockade-script');
  });
});
