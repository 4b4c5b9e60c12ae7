// The browser build's own JavaScript, linked with --js-library: Web Audio for the mixer's
// sound, and what the game tells the page (a save made, the run's end, its first frames).
mergeInto(LibraryManager.library, {
  // Sound starts on the page's first tap, click or key: browsers hold audio until then.
  stockade_audio_start: function() {
    if (Module.stockadeAudio) return;
    var audio = Module.stockadeAudio = {context: null, next: 0};
    var start = function() {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        if (!audio.context) audio.context = new Context();
        audio.context.resume();
      } catch (e) {
        console.warn('stockade: playing without sound: ' + e);
      }
    };
    ['pointerdown', 'touchend', 'keydown'].forEach(function(kind) {
      document.addEventListener(kind, start, {capture: true});
    });
  },

  stockade_audio_available: function() {
    return window.AudioContext || window.webkitAudioContext ? 1 : 0;
  },

  // A frame's mono samples at 44100 Hz, played right after what is queued; when more than a
  // few frames wait, the sound would trail the picture, so they are dropped instead, as are
  // those mixed before the first tap, which nobody can hear yet.
  stockade_audio_queue: function(samples, count) {
    var audio = Module.stockadeAudio;
    if (!audio || !audio.context || audio.context.state !== 'running') return;
    var context = audio.context, now = context.currentTime;
    if (audio.next < now + 0.01) audio.next = now + 0.04;
    if (audio.next - now > 0.15) return;
    var buffer = context.createBuffer(1, count, 44100);
    buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(audio.next);
    audio.next += count / 44100;
  },

  // After a save: the data folder goes to IndexedDB (stockade_pre.js).
  stockade_flush_data: function() {
    if (Module.stockadeFlush) Module.stockadeFlush();
  },

  // The query string the page was opened with.
  stockade_query__deps: ['malloc'],
  stockade_query: function() {
    var query = window.location.search || '';
    var size = lengthBytesUTF8(query) + 1;
    var text = _malloc(size);
    stringToUTF8(query, text, size);
    return text;
  },

  // The run is over: the page says so (and how, when it failed).
  stockade_ended: function(status) {
    if (Module.stockadeEnded) Module.stockadeEnded(status);
  },

  stockade_first_frame: function() {
    if (Module.stockadeFirstFrame) Module.stockadeFirstFrame();
  },

  stockade_home_base: function(frame) {
    console.log('stockade-home-base ' + performance.now().toFixed(1) + ' ms after the page opened (frame ' +
                frame + ')');
  },
});
