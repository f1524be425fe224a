// The page's side of the browser backend (src/platform/web/web_backend.cpp):
// input, the wait for it, presents, sounds, the records in the browser's
// storage and the one-copy lock. Built into kel.js ahead of the program.

(function () {
  'use strict';
  var W = 380, H = 390;
  // InputEvent::Kind
  var MOUSE_DOWN = 1, MOUSE_UP = 2, MOUSE_MOVE = 3, QUIT = 4, REDRAW = 6, KEY_DOWN = 8, WHEEL = 9, KEY_UP = 10;
  // Key and KeyMod, generated from the game's key list (keys.js, ahead of
  // this file).
  var KEY = Module.kelKeys.KEY, MOD = Module.kelKeys.MOD;
  // By the key's meaning, as the desktop takes the letter keys by what
  // they write on the player's layout.
  var KEYS = {
    'Enter': KEY.RETURN, 'Escape': KEY.ESCAPE, ' ': KEY.SPACE, 'Tab': KEY.TAB,
    'ArrowLeft': KEY.LEFT, 'ArrowRight': KEY.RIGHT, 'ArrowUp': KEY.UP, 'ArrowDown': KEY.DOWN,
    'h': KEY.H, 'v': KEY.V, 'p': KEY.P, 's': KEY.S, 'l': KEY.L, 'q': KEY.Q,
    'm': KEY.M, 'i': KEY.I, 'F1': KEY.F1, '?': KEY.QUESTION,
  };
  var LEFT = 1, RIGHT = 2, MIDDLE = 4;
  var RECORDS = '/kel';
  var STORE_PREFIX = 'kel.record.';
  var LOCK_NAME = 'kel-records';

  var queue = [];
  var wake = null;
  var canvas = null, ctx = null, image = null, image32 = null;
  var audio = null, sounds = new Map(), playing = null;
  var stops = 0;  // a sound still being decoded when the sound stops never plays
  var stored = new Map();  // name -> "mtime size" of what the storage holds
  var storageTold = false;
  var running = false;

  function status(text) {
    var el = document.getElementById('kel-status');
    if (el) el.textContent = text;
  }

  function push(kind, x, y, button, buttons, clicks, key, mods, repeat, wheel) {
    var e = [kind, x | 0, y | 0, button | 0, buttons | 0, clicks || 1, key | 0, mods | 0, repeat ? 1 : 0, wheel | 0];
    queue.push(e);
    if (Module.kel.trace) Module.kel.trace.push(e.slice());
    if (wake) { var w = wake; wake = null; w(); }
  }

  // The pointer in game pixels.
  function at(clientX, clientY) {
    var r = canvas.getBoundingClientRect();
    return [Math.floor((clientX - r.left) * W / r.width), Math.floor((clientY - r.top) * H / r.height)];
  }

  function buttonOf(domButton) { return domButton === 0 ? LEFT : domButton === 1 ? MIDDLE : domButton === 2 ? RIGHT : 0; }

  // Web Audio may start only from a gesture.
  function startAudio() {
    if (!audio) {
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      try { audio = new AC(); } catch (e) { return; }
    }
    if (audio.state === 'suspended') audio.resume();
  }

  function gesture() { startAudio(); }

  function listen() {
    var held = 0;  // buttons down on the canvas
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    canvas.addEventListener('mousedown', function (e) {
      gesture();
      e.preventDefault();
      var b = buttonOf(e.button), p = at(e.clientX, e.clientY);
      held |= b;
      // The press's count in a run of quick clicks, as the window reports it.
      push(MOUSE_DOWN, p[0], p[1], b, held, Math.max(1, e.detail | 0));
    });
    // While a button is held the canvas keeps the pointer, as the window does.
    window.addEventListener('mouseup', function (e) {
      var b = buttonOf(e.button);
      if (!(held & b)) return;
      held &= ~b;
      var p = at(e.clientX, e.clientY);
      push(MOUSE_UP, p[0], p[1], b, held, 1);
    });
    window.addEventListener('mousemove', function (e) {
      var p = at(e.clientX, e.clientY);
      var inside = p[0] >= 0 && p[1] >= 0 && p[0] < W && p[1] < H;
      if (!inside && !held) return;
      push(MOUSE_MOVE, p[0], p[1], 0, held, 1);
    });

    // Touch: a tap is a left press and release, a long press a right one;
    // a finger that moves first drags with the left button.
    var LONG_MS = 500, SLOP = 8;
    var touch = null, lastTap = null;
    canvas.addEventListener('touchstart', function (e) {
      gesture();
      e.preventDefault();
      if (touch || e.changedTouches.length === 0) return;
      var t = e.changedTouches[0], p = at(t.clientX, t.clientY);
      touch = { id: t.identifier, x: p[0], y: p[1], cx: t.clientX, cy: t.clientY, button: 0 };
      var mine = touch;
      touch.timer = setTimeout(function () {
        if (touch !== mine || mine.button) return;
        mine.button = RIGHT;
        push(MOUSE_DOWN, mine.x, mine.y, RIGHT, RIGHT, 1);
      }, LONG_MS);
    }, { passive: false });
    function find(list) {
      for (var i = 0; i < list.length; ++i) if (touch && list[i].identifier === touch.id) return list[i];
      return null;
    }
    canvas.addEventListener('touchmove', function (e) {
      e.preventDefault();
      var t = find(e.changedTouches);
      if (!t) return;
      var p = at(t.clientX, t.clientY);
      if (!touch.button) {
        if (Math.abs(t.clientX - touch.cx) < SLOP && Math.abs(t.clientY - touch.cy) < SLOP) return;
        clearTimeout(touch.timer);
        touch.button = LEFT;
        push(MOUSE_DOWN, touch.x, touch.y, LEFT, LEFT, 1);
      }
      push(MOUSE_MOVE, p[0], p[1], 0, touch.button, 1);
    }, { passive: false });
    function end(e) {
      e.preventDefault();
      gesture();  // a touch's end is what lets a page start sound
      var t = find(e.changedTouches);
      if (!t) return;
      clearTimeout(touch.timer);
      var p = at(t.clientX, t.clientY);
      if (!touch.button) {
        // Two taps close together in time and place make a double click.
        var now = performance.now();
        var dbl = lastTap && now - lastTap.t < 500 && Math.abs(lastTap.x - touch.x) < SLOP && Math.abs(lastTap.y - touch.y) < SLOP;
        lastTap = dbl ? null : { t: now, x: touch.x, y: touch.y };
        push(MOUSE_DOWN, touch.x, touch.y, LEFT, LEFT, dbl ? 2 : 1);
        push(MOUSE_UP, touch.x, touch.y, LEFT, 0, 1);
      } else {
        push(MOUSE_UP, p[0], p[1], touch.button, 0, 1);
      }
      touch = null;
    }
    canvas.addEventListener('touchend', end, { passive: false });
    canvas.addEventListener('touchcancel', end, { passive: false });

    // Keys as the window hands them on: the ones the game knows by name, and
    // every other as "other", with Shift, Ctrl and Alt; a key held down is
    // one press, but for the arrows, which repeat.
    var pressed = new Map();  // e.code -> the key its press was
    window.addEventListener('keydown', function (e) {
      gesture();
      if (e.isComposing) return;
      var name = e.key && e.key.length === 1 ? e.key.toLowerCase() : e.key;
      var key = e.code === 'NumpadEnter' ? KEY.KEYPAD_ENTER
        : Object.prototype.hasOwnProperty.call(KEYS, name) ? KEYS[name] : KEY.OTHER;
      var mods = (e.shiftKey ? MOD.SHIFT : 0) | (e.ctrlKey ? MOD.CTRL : 0) | (e.altKey ? MOD.ALT : 0);
      // The game takes its keys without Alt, and with Ctrl only Q; the
      // browser keeps its own shortcuts.
      var mine = key !== KEY.OTHER && !(mods & MOD.ALT) && (!(mods & MOD.CTRL) || key === KEY.Q);
      if (mine) e.preventDefault();
      var arrow = key === KEY.LEFT || key === KEY.RIGHT || key === KEY.UP || key === KEY.DOWN;
      if (e.repeat && !arrow) return;
      // Its release is told by the key it pressed, whatever Shift does meanwhile.
      if (key !== KEY.OTHER) pressed.set(e.code, key);
      push(KEY_DOWN, 0, 0, 0, 0, 1, key, mods, e.repeat);
    });
    window.addEventListener('keyup', function (e) {
      if (!pressed.has(e.code)) return;
      var key = pressed.get(e.code);
      pressed.delete(e.code);
      e.preventDefault();
      push(KEY_UP, 0, 0, 0, 0, 1, key, 0, false);
    });
    // A key held as the page loses the keyboard is let go: no release comes.
    window.addEventListener('blur', function () {
      pressed.forEach(function (key) { push(KEY_UP, 0, 0, 0, 0, 1, key, 0, false); });
      pressed.clear();
    });

    // The wheel over the window, in whole notches (a line or page wheel's,
    // or a touchpad's pixels gathered up), positive towards the player or
    // to the right.
    var wheelRest = 0;
    canvas.addEventListener('wheel', function (e) {
      e.preventDefault();
      var unit = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
      wheelRest += (e.deltaY + e.deltaX) / unit;
      var notches = wheelRest > 0 ? Math.floor(wheelRest) : Math.ceil(wheelRest);
      if (notches === 0) return;
      wheelRest -= notches;
      var p = at(e.clientX, e.clientY);
      push(WHEEL, p[0], p[1], 0, held, 1, KEY.OTHER, 0, false, notches);
    }, { passive: false });

    // The exit step, as when the window is closed.
    window.addEventListener('pagehide', function () {
      if (running) push(QUIT, 0, 0, 0, 0, 1);
    });
    window.addEventListener('pageshow', function (e) {
      // Back from the page cache after the game ended there: start afresh.
      if (e.persisted && !running) location.reload();
    });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible' && running) push(REDRAW, 0, 0, 0, 0, 1);
    });
  }

  function scaleCanvas() {
    // Each game pixel as a whole number of screen pixels: doubled on a
    // screen of twice the density or more, as the desktop window is. A
    // screen too narrow for that (a phone held upright) gets the window
    // shrunk to its width instead.
    var dpr = window.devicePixelRatio || 1;
    var n = Math.max(1, Math.floor(dpr + 0.25));
    var w = W * n / dpr, room = document.documentElement.clientWidth - 16;
    var k = room > 0 && w > room ? room / w : 1;
    canvas.style.width = (w * k) + 'px';
    canvas.style.height = (H * n / dpr * k) + 'px';
  }

  // Records: every file of the records folder is kept in localStorage
  // under its name, as base64 of its bytes. localStorage is written at
  // once, so a record written by the exit step is kept even as the page goes.
  function toBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(text) {
    var s = atob(text), out = new Uint8Array(s.length);
    for (var i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
    return out;
  }

  function loadRecords() {
    FS.mkdir(RECORDS);
    for (var i = 0; i < localStorage.length; ++i) {
      var key = localStorage.key(i);
      if (key.indexOf(STORE_PREFIX) !== 0) continue;
      var name = key.substring(STORE_PREFIX.length);
      if (!name || name.indexOf('/') >= 0 || name === '.' || name === '..') continue;
      try {
        FS.writeFile(RECORDS + '/' + name, fromBase64(localStorage.getItem(key)));
        var st = FS.stat(RECORDS + '/' + name);
        stored.set(name, st.mtime.getTime() + ' ' + st.size);
      } catch (e) {
        status('A stored record (' + name + ') could not be read: ' + e);
      }
    }
  }

  function persist() {
    var ok = true, names;
    try { names = FS.readdir(RECORDS); } catch (e) { return false; }
    var seen = new Set();
    names.forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = RECORDS + '/' + name, st;
      try { st = FS.stat(path); } catch (e) { return; }
      if (!FS.isFile(st.mode)) return;
      seen.add(name);
      var sig = st.mtime.getTime() + ' ' + st.size;
      if (stored.get(name) === sig) return;
      try {
        localStorage.setItem(STORE_PREFIX + name, toBase64(FS.readFile(path)));
        stored.set(name, sig);
      } catch (e) {
        ok = false;
      }
    });
    stored.forEach(function (sig, name) {
      if (seen.has(name)) return;
      try { localStorage.removeItem(STORE_PREFIX + name); stored.delete(name); } catch (e) { ok = false; }
    });
    if (!ok && !storageTold) {
      storageTold = true;
      status('This browser would not keep the records (save.dat, score.dat): they are lost when the page closes.');
    }
    return ok;
  }

  Module.kel = {
    // For the tests and the benchmark: presents, the pixels they sent,
    // sounds started, and (when set to an array) every input event.
    presents: 0,
    firstFrameAt: 0,
    area: 0,
    played: 0,
    trace: null,
    audioState: function () { return audio ? audio.state : 'none'; },
    languages: function () {
      var list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
      return Array.prototype.map.call(list, function (l) { return String(l).replace(/-/g, '_'); }).join(':');
    },
    take: function (out) {
      if (queue.length === 0) return 0;
      var e = queue.shift();
      for (var i = 0; i < 10; ++i) HEAP32[(out >> 2) + i] = e[i];
      return 1;
    },
    wait: function (ms) {
      if (queue.length) return Promise.resolve();
      return new Promise(function (resolve) {
        var timer = ms >= 0 ? setTimeout(function () { wake = null; resolve(); }, ms) : null;
        wake = function () { if (timer !== null) clearTimeout(timer); resolve(); };
      });
    },
    nextFrame: function () {
      return new Promise(function (resolve) {
        // A hidden page has no frames; the animation then goes on by time.
        var done = false, finish = function () { if (!done) { done = true; resolve(); } };
        requestAnimationFrame(finish);
        setTimeout(finish, 50);
      });
    },
    present: function (pixels, width, height, rects, count) {
      if (!image || image.width !== width || image.height !== height) {
        image = ctx.createImageData(width, height);
        image32 = new Uint32Array(image.data.buffer);
      }
      // 0x00RRGGBB to the canvas's bytes R, G, B, A (a little-endian word).
      var src = HEAPU32, dst = image32, base = pixels >> 2;
      for (var k = 0; k < count; ++k) {
        var r = (rects >> 2) + 4 * k;
        var rx = HEAP32[r], ry = HEAP32[r + 1], rw = HEAP32[r + 2], rh = HEAP32[r + 3];
        for (var y = ry; y < ry + rh; ++y) {
          var s = base + y * width + rx, d = y * width + rx, e = d + rw;
          for (; d < e; ++d, ++s) {
            var c = src[s];
            dst[d] = 0xFF000000 | (c & 0xFF) << 16 | c & 0xFF00 | c >>> 16 & 0xFF;
          }
        }
        ctx.putImageData(image, 0, 0, rx, ry, rw, rh);
        Module.kel.area += rw * rh;
      }
      if (!Module.kel.presents) Module.kel.firstFrameAt = performance.now();
      ++Module.kel.presents;
    },
    sound: function (wav, size) {
      if (!audio || audio.state === 'closed') return;  // no gesture yet
      var play = function (buffer) {
        if (playing) { try { playing.stop(); } catch (e) {} }
        var src = audio.createBufferSource();
        src.buffer = buffer;
        src.connect(audio.destination);
        src.start();
        playing = src;
        ++Module.kel.played;
        // Still starting (the gesture just made it): it plays once running.
        if (audio.state === 'suspended') audio.resume();
      };
      var known = sounds.get(wav);
      if (known) { play(known); return; }
      var bytes = HEAPU8.slice(wav, wav + size), asked = stops;
      audio.decodeAudioData(bytes.buffer).then(function (buffer) {
        sounds.set(wav, buffer);
        if (asked === stops) play(buffer);
      },
        function () { status('A sound could not be played.'); });
    },
    stopSound: function () {
      ++stops;
      if (playing) { try { playing.stop(); } catch (e) {} }
      playing = null;
    },
    show: function () { canvas.hidden = false; },
    closed: function () {
      running = false;
      document.getElementById('kel-closed').hidden = false;
      if (Module.kel.releaseLock) Module.kel.releaseLock();
    },
    persist: persist,
    releaseLock: null,
  };

  // One copy: the first tab holds the lock for as long as it plays; a
  // later one says so and leaves the records alone.
  function acquire() {
    return new Promise(function (resolve) {
      if (navigator.locks && navigator.locks.request) {
        navigator.locks.request(LOCK_NAME, { ifAvailable: true }, function (lock) {
          if (!lock) { resolve(false); return; }
          resolve(true);
          return new Promise(function (release) { Module.kel.releaseLock = release; });
        });
        return;
      }
      if (!window.BroadcastChannel) { resolve(true); return; }
      // Without locks: ask whether a tab plays already.
      var ch = new BroadcastChannel(LOCK_NAME), answered = false;
      ch.onmessage = function (e) {
        if (e.data === 'playing?' && running) ch.postMessage('playing');
        if (e.data === 'playing') answered = true;
      };
      ch.postMessage('playing?');
      setTimeout(function () { resolve(!answered); }, 300);
    });
  }

  Module.preRun = (Module.preRun || []).concat([function () {
    canvas = document.getElementById('kel');
    ctx = canvas.getContext('2d');
    scaleCanvas();
    window.addEventListener('resize', scaleCanvas);
    addRunDependency('kel-lock');
    acquire().then(function (mine) {
      if (!mine) {
        document.getElementById('kel-second').hidden = false;
        return;  // the program never starts here
      }
      loadRecords();
      listen();
      running = true;
      removeRunDependency('kel-lock');
    });
  }]);
  Module.printErr = function (text) { console.warn(text); };
  Module.onAbort = function (what) {
    running = false;
    status('Kel stopped with an error (' + what + '). Reload the page to play again; the records are as last written.');
  };
})();
