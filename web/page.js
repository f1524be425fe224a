// The page's side of the browser backend (src/platform/web/web_backend.cpp):
// input, the wait for it, presents, sounds, the records in the browser's
// storage, the one-copy lock, the page's lines and the canvas's size. Built
// into kel.js ahead of the program, after page_text.js.

(function () {
  'use strict';
  var W = 380, H = 390;
  // InputEvent::Kind, Key and KeyMod, generated from the game's own lists
  // (keys.js, ahead of this file).
  var KIND = Module.kelKeys.KIND, KEY = Module.kelKeys.KEY, MOD = Module.kelKeys.MOD;
  var MOUSE_DOWN = KIND.MOUSE_DOWN, MOUSE_UP = KIND.MOUSE_UP, MOUSE_MOVE = KIND.MOUSE_MOVE, QUIT = KIND.QUIT;
  var REDRAW = KIND.REDRAW, KEY_DOWN = KIND.KEY_DOWN, WHEEL = KIND.WHEEL, KEY_UP = KIND.KEY_UP;
  // By the key's meaning, as the desktop takes the letter keys by what
  // they write on the player's layout. The window's size keys are left
  // out: Ctrl+Plus, Ctrl+Minus and Ctrl+0 are the browser's own zoom here.
  var KEYS = {
    'Enter': KEY.RETURN, 'Escape': KEY.ESCAPE, ' ': KEY.SPACE, 'Tab': KEY.TAB,
    'ArrowLeft': KEY.LEFT, 'ArrowRight': KEY.RIGHT, 'ArrowUp': KEY.UP, 'ArrowDown': KEY.DOWN,
    'h': KEY.H, 'v': KEY.V, 'p': KEY.P, 's': KEY.S, 'l': KEY.L, 'q': KEY.Q,
    'm': KEY.M, 'i': KEY.I, 'F1': KEY.F1, '?': KEY.QUESTION,
  };
  var LEFT = 1, RIGHT = 2, MIDDLE = 4;
  var RECORDS = '/kel';
  var STORE_PREFIX = 'kel.record.';
  var RECORD_NAMES = ['save.dat', 'score.dat'];
  // The settings (the sound on or off), the desktop's settings.conf, kept
  // as its text; the window's size is the page's own fit, so its line
  // always says the default.
  var SETTINGS = '/kel-settings/settings.conf', SETTINGS_KEY = 'kel.settings';
  var GLYPHS = '/kel-glyphs.bin';  // src/platform/web/text_web.cpp reads it
  var LOCK_NAME = 'kel-records';
  var EIO = 29;  // the program's errno for an I/O error
  var MARGIN = 8, BAR = 44;  // CSS pixels: round the window, and under it for the buttons and the page's lines

  var queue = [];
  var wake = null, waker;  // waker: a worker that keeps time while the tab is hidden
  var canvas = document.getElementById('kel'), ctx = null, image = null;
  var audio = null, sounds = new Map(), playing = null;
  var gestured = false, audioIdle = null, AUDIO_IDLE_MS = 3000;
  var stops = 0;  // a sound still being decoded when the sound stops never plays
  var store = null;        // the browser's storage, when it lets the records be read
  var stored = new Map();  // storage key -> the value it holds
  var held = new Set();    // stored records that could not be read: left alone until the game writes them
  var told = new Set();    // the page's lines shown so far, each once
  var made = true;         // a record may have been made without a write (watchWrites)
  var running = false;
  var texts = Module.kelTexts, lang = pickLanguage(languageList()), text = texts[lang];

  // The browser's languages, most wanted first, as gettext names them.
  function languageList() {
    var list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
    return Array.prototype.map.call(list, function (l) { return String(l).replace(/-/g, '_'); });
  }

  // The language the game speaks (src/platform/web/i18n_web.cpp): the first
  // of the browser's with a catalogue, by its full name and then by the
  // language alone; with none, the game's own Japanese.
  function pickLanguage(list) {
    for (var i = 0; i < list.length; ++i) {
      var name = list[i].split(/[.@]/)[0], cut = name.indexOf('_');
      var names = cut > 0 ? [name, name.substring(0, cut)] : [name];
      for (var k = 0; k < names.length; ++k)
        if (names[k] && names[k] !== 'ja' && Object.prototype.hasOwnProperty.call(texts, names[k])) return names[k];
    }
    return 'ja';
  }

  // A line under the game, each said once; `why`, when given, goes once to
  // the console for whoever looks there.
  function tell(key, why) {
    if (told.has(key)) return;
    told.add(key);
    var p = document.createElement('p');
    p.className = 'note';
    p.setAttribute('data-line', key);
    p.textContent = text[key];
    document.getElementById('kel-lines').appendChild(p);
    if (why) console.warn('kel: ' + why);
    fit();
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

  function makeAudio() {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return null;
    try { return new AC(); } catch (e) { return null; }
  }

  // Web Audio may start only from a gesture: the first one makes the
  // context. A live context renders (silence) all the while, so a while
  // after the last sound it is suspended, to be resumed by the next; one
  // that never ran (no sound device: Firefox keeps it suspended, and its
  // audio threads awake) is closed instead, and the next sound makes a new
  // one.
  function startAudio() {
    if (!gestured) audio = makeAudio();
    gestured = true;
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // Once the sound playing (`ms` long) and a while after it are over: a
  // context that never plays does not tell of the sound's end.
  function restAudio(ms) {
    clearTimeout(audioIdle);
    audioIdle = setTimeout(function () {
      playing = null;
      if (!audio) return;
      if (audio.state === 'running') {
        audio.suspend();
        return;
      }
      try { audio.close(); } catch (e) { /* closed already */ }
      audio = null;
    }, ms + AUDIO_IDLE_MS);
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
      // A control of the page's that the keyboard has reached keeps its
      // keys (Tab goes on, Enter and Space press it); Escape gives the
      // keyboard back to the game.
      if (pageControl(e.target)) {
        if (e.key === 'Escape') e.target.blur();
        return;
      }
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
      letGoOfGoal();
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

    // The exit step, as when the window is closed; what the game has not
    // yet written goes to the storage at once, for the program may be in
    // the middle of something it will not come back from.
    window.addEventListener('pagehide', function () {
      if (!running) return;
      persistAll();
      push(QUIT, 0, 0, 0, 0, 1);
    });
    window.addEventListener('pageshow', function (e) {
      // Back from the page cache after the game ended there: start afresh.
      if (e.persisted && !running) location.reload();
    });
    // A hidden page is drawn whole again when it is seen.
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible' && running) push(REDRAW, 0, 0, 0, 0, 1);
    });
  }

  function pageControl(t) {
    return !!(t && t.closest && t.closest('#kel-bar') && t.matches('button, a'));
  }

  function tapKey(key) {
    push(KEY_DOWN, 0, 0, 0, 0, 1, key, 0, false);
    push(KEY_UP, 0, 0, 0, 0, 1, key, 0, false);
  }

  // The buttons under the window: the help (F1) on a tap and the look at
  // the goal while held (I), for a finger or a mouse. A press leaves the
  // keyboard where it was, with the game (no focus comes with it); only the
  // keyboard itself, or a screen reader, brings the focus to them.
  var letGoOfGoal = function () {};
  function listenAids() {
    var help = document.getElementById('kel-help-button'), goal = document.getElementById('kel-goal-button');
    [help, goal].forEach(function (b) {
      b.addEventListener('pointerdown', function (e) { e.preventDefault(); });
      b.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    });
    help.addEventListener('click', function () {
      gesture();
      tapKey(KEY.F1);
      // The help is the game's: its keys (Escape, Enter) are the game's.
      help.blur();
    });

    var holder = null;  // what holds the look: a pointer, 'key' or 'reader'
    var hold = function (by) {
      if (holder !== null) return;
      holder = by;
      goal.classList.add('held');
      push(KEY_DOWN, 0, 0, 0, 0, 1, KEY.I, 0, false);
    };
    var letGo = function (by) {
      if (holder === null || (by !== undefined && holder !== by)) return;
      holder = null;
      goal.classList.remove('held');
      push(KEY_UP, 0, 0, 0, 0, 1, KEY.I, 0, false);
    };
    letGoOfGoal = function () { letGo(); };
    goal.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      gesture();
      // The release comes here wherever the pointer goes meanwhile.
      try { goal.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is gone already */ }
      hold(e.pointerId);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (type) {
      goal.addEventListener(type, function (e) { letGo(e.pointerId); });
    });
    var pressKey = function (e) { return e.key === ' ' || e.key === 'Enter'; };
    goal.addEventListener('keydown', function (e) {
      if (!pressKey(e)) return;
      e.preventDefault();
      if (!e.repeat) hold('key');
    });
    goal.addEventListener('keyup', function (e) {
      if (!pressKey(e)) return;
      e.preventDefault();
      letGo('key');
    });
    goal.addEventListener('blur', function () { letGo('key'); });
    // A screen reader's press (a click with no pointer or key down): the
    // look for a moment.
    goal.addEventListener('click', function (e) {
      if (e.detail !== 0 || holder !== null) return;
      hold('reader');
      setTimeout(function () { letGo('reader'); }, 2000);
    });
  }

  // The window at the largest whole number of device pixels per game pixel
  // that fits the view, room kept under it for the buttons and the page's
  // lines, on whole device pixels so no column is wider than the next. A
  // whole number is kept while it gives at least one CSS pixel a game pixel,
  // or blocks of at least 2 x 2 device pixels (2 at density 3 on a phone);
  // where it would be a single device pixel on a denser screen (a window
  // half the phone's width at density 2), or none, the window takes the
  // largest scale that fits.
  function fit() {
    var dpr = window.devicePixelRatio || 1;
    var vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
    var bar = document.getElementById('kel-bar');
    var shown = !canvas.hidden;
    var snap = function (v) { return Math.round(v * dpr) / dpr; };
    var size = function (under) {
      var rw = vw - 2 * MARGIN, rh = vh - 2 * MARGIN - under;
      var k = Math.max(0.05, Math.min(rw / W, rh / H));  // CSS pixels a game pixel
      var n = Math.floor(k * dpr + 1e-6);
      if (n >= 1 && (n >= dpr - 1e-6 || n >= 2)) return [W * n / dpr, H * n / dpr];
      return [W * k, H * k];
    };
    var place = function (wh, under) {
      var left = snap(Math.max(0, (vw - wh[0]) / 2));
      var top = snap(Math.max(shown ? MARGIN : 0, (vh - (shown ? wh[1] : 0) - under) / 2));
      // Placed and scaled by a transform, not by its box: layout rounds
      // places and sizes to 1/64 CSS pixel, and 760 device pixels at density
      // 3 (or 730 from the left) are not one.
      if (shown) canvas.style.transform = 'translate(' + left + 'px, ' + top + 'px) scale(' + wh[0] / W + ')';
      var bw = Math.min(vw - 2 * MARGIN, Math.max(shown ? wh[0] : 0, 320));
      bar.style.width = bw + 'px';
      bar.style.left = (vw - bw) / 2 + 'px';
      bar.style.top = (shown ? top + wh[1] : top) + 'px';
    };
    var wh = size(BAR);
    place(wh, BAR);
    // Lines that take more room than kept for them take it from the window
    // (without lines the buttons fit what is kept, and no layout is forced
    // here as the game starts).
    var lined = document.getElementById('kel-lines').childElementCount > 0 ||
      !document.getElementById('kel-closed').hidden;
    var need = lined ? bar.offsetHeight : BAR;
    if (shown && need > BAR) {
      wh = size(need);
      place(wh, need);
    }
  }

  // Records: each record of the records folder is kept in the browser's
  // storage under its name, as base64 of its bytes.
  function toBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  // null when it is not base64.
  function fromBase64(value) {
    var s;
    try { s = atob(String(value)); } catch (e) { return null; }
    var out = new Uint8Array(s.length);
    for (var i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
    return out;
  }

  function isRecordName(name) { return RECORD_NAMES.indexOf(String(name).toLowerCase()) >= 0; }

  // The browser's storage for the records; null when there is none
  // (switched off: null; site data blocked: a SecurityError). A full one is
  // found out at the first write it refuses (no probe write here: in a new
  // profile that makes the storage, which costs the start dearly).
  function openStorage() {
    var s;
    try { s = window.localStorage; } catch (e) {
      tell('noStorage', 'the browser refuses its storage (' + (e && e.name || e) + '): no record is kept');
      return null;
    }
    if (!s) {
      tell('noStorage', 'the browser has no storage for this page: no record is kept');
      return null;
    }
    return s;
  }

  // The stored records and settings, read before the program starts. A
  // stored record that is not base64 is told of and left in the storage as
  // it is until the game writes that record; settings the game cannot read
  // give its defaults (it says why on the console).
  function readStored() {
    var found = { records: [], settings: null };
    if (!store) return found;
    var keys = [];
    try {
      for (var i = 0; i < store.length; ++i) keys.push(store.key(i));
      found.settings = store.getItem(SETTINGS_KEY);
    } catch (e) {
      tell('noStorage', 'the browser\'s storage cannot be read (' + (e && e.name || e) + ')');
      return found;
    }
    keys.forEach(function (key) {
      if (typeof key !== 'string' || key.indexOf(STORE_PREFIX) !== 0) return;
      var name = key.substring(STORE_PREFIX.length);
      if (!isRecordName(name)) return;
      var value = null;
      try { value = store.getItem(key); } catch (e) { /* told below as unreadable */ }
      var bytes = value === null ? null : fromBase64(value);
      if (!bytes) {
        held.add(name);
        tell(name.toLowerCase() === 'save.dat' ? 'unreadableSave' : 'unreadableScore',
          'the stored ' + name + ' is not a record; it stays as it is until the game writes ' + name);
        return;
      }
      found.records.push([name, bytes]);
      stored.set(key, value);
    });
    return found;
  }

  // The records folder and the settings, once the program's memory is there.
  function fillFolder(found) {
    FS.mkdir(RECORDS);
    found.records.forEach(function (r) { FS.writeFile(RECORDS + '/' + r[0], r[1]); });
    if (typeof found.settings === 'string') {
      stored.set(SETTINGS_KEY, found.settings);
      FS.mkdirTree(PATH.dirname(SETTINGS));
      FS.writeFile(SETTINGS, found.settings);
    }
  }

  // Puts one value in the storage; false, and the player told, when the
  // browser refuses it.
  function keep(key, value, what) {
    if (stored.get(key) === value) return true;
    if (!store) {
      tell('noStorage');
      return false;
    }
    try {
      store.setItem(key, value);
    } catch (e) {
      tell('noStorage', 'the browser would not keep ' + what + ' (' + (e && e.name || e) + ')');
      return false;
    }
    stored.set(key, value);
    return true;
  }

  function keepRecord(name, bytes) { return keep(STORE_PREFIX + name, toBase64(bytes), name); }

  // Every record of the folder that differs from the stored one, but for
  // those that could not be read (left until the game writes them). For
  // what the game makes without writing (the empty records of a first
  // start) and as the page goes.
  function persistAll() {
    var names, ok = true;
    try { names = FS.readdir(RECORDS); } catch (e) { return true; }
    names.forEach(function (name) {
      if (!isRecordName(name) || held.has(name)) return;
      var bytes;
      try {
        if (!FS.isFile(FS.stat(RECORDS + '/' + name).mode)) return;
        bytes = FS.readFile(RECORDS + '/' + name);
      } catch (e) { return; }
      if (!keepRecord(name, bytes)) ok = false;
    });
    return ok;
  }

  function absolute(path) { return PATH.normalize(path.charAt(0) === '/' ? path : FS.cwd() + '/' + path); }

  // The record of the records folder that `path` names, or null.
  function recordAt(path) {
    var p = absolute(path);
    var cut = p.lastIndexOf('/');
    var name = p.substring(cut + 1);
    return p.substring(0, cut) === RECORDS && isRecordName(name) ? name : null;
  }

  // The game writes a record or its settings by renaming a finished
  // temporary file over it (src/core/safe_file.cpp): the storage gets the
  // bytes right then, before the rename, so a reload, a closed tab or a
  // crash from there on keeps them, and a storage that refuses fails the
  // write as a full disk does: the game tells the player, and the old
  // record stays.
  function watchWrites() {
    var rename = FS.rename, close = FS.close;
    FS.rename = function (from, to) {
      var name = recordAt(to);
      if (name !== null) {
        if (!keepRecord(name, FS.readFile(from))) throw new FS.ErrnoError(EIO);
        held.delete(name);
      } else if (absolute(to) === SETTINGS) {
        if (!keep(SETTINGS_KEY, FS.readFile(from, { encoding: 'utf8' }), 'the settings')) throw new FS.ErrnoError(EIO);
      }
      return rename.call(FS, from, to);
    };
    // What is written without a rename (a missing record made empty) goes
    // at the next wait.
    FS.close = function (stream) {
      if ((stream.flags & 3) !== 0 && stream.path && recordAt(stream.path) !== null) made = true;
      return close.call(FS, stream);
    };
  }

  // Calls `done` once an input event has come or `ms` have passed (-1:
  // only the input). A hidden tab's own timers are slowed to once a second
  // or less, so there a worker keeps the time: the clock counts on as in a
  // window that is not in view.
  function waitThen(ms, done) {
    if (queue.length) { done(); return; }
    var timer = null, w = null;
    var finish = function () {
      wake = null;
      if (timer !== null) clearTimeout(timer);
      if (w) { w.onmessage = null; w.postMessage(-1); }
      done();
    };
    if (ms >= 0) {
      timer = setTimeout(finish, ms);
      if (document.hidden && (w = wakeWorker())) {
        w.onmessage = finish;
        w.postMessage(ms);
      }
    }
    wake = finish;
  }

  function wakeWorker() {
    if (waker === undefined) {
      try { waker = new Worker('kel-wake.js'); } catch (e) { waker = null; }
    }
    return waker;
  }

  function registerWorker() {
    if (!navigator.serviceWorker) return;
    try {
      navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('kel: no offline copy: ' + e); });
    } catch (e) { /* a page without a secure origin */ }
  }

  Module.kel = {
    // For the tests and the benchmark: presents, the pixels they sent,
    // sounds started, paced frames, when each stage of the start was
    // reached, and (when set to an array) every input event.
    presents: 0,
    firstFrameAt: 0,
    area: 0,
    played: 0,
    paced: 0,
    hiddenFrames: 0,
    marks: { script: performance.now() },
    trace: null,
    language: lang,
    audioState: function () { return audio ? audio.state : 'none'; },
    // The game speaks the language the page chose, whose glyphs it fetched.
    languages: function () { return lang; },
    take: function (out) {
      if (queue.length === 0) return 0;
      var e = queue.shift();
      for (var i = 0; i < 10; ++i) HEAP32[(out >> 2) + i] = e[i];
      return 1;
    },
    // The game's modal loops wait inside the program (suspended).
    wait: function (ms) {
      return new Promise(function (resolve) { waitThen(ms, resolve); });
    },
    // The game's loop: a turn each time input comes or the wait is over.
    drive: function (ms) {
      var turn = function () {
        // A turn that enters a modal loop comes back when that loop is done.
        ccall('kel_turn', 'number', [], [], { async: true }).then(next);
      };
      var next = function (ms) { if (ms !== -2) waitThen(ms, turn); };
      next(ms);
    },
    nextFrame: function () {
      ++Module.kel.paced;
      // Nobody sees a hidden page's frames: no pacing there.
      if (document.hidden) return Promise.resolve();
      return new Promise(function (resolve) {
        var done = false, finish = function () { if (!done) { done = true; resolve(); } };
        requestAnimationFrame(finish);
        setTimeout(finish, 50);
      });
    },
    present: function (pixels, width, height, rects, count) {
      // A hidden page draws nothing; it is drawn whole when seen again.
      if (document.hidden) {
        ++Module.kel.hiddenFrames;
        return;
      }
      // The bytes are the canvas's already (web_backend.cpp), in the
      // program's memory; a new view when that memory has grown.
      if (!image || image.width !== width || image.height !== height || image.data.buffer !== HEAPU8.buffer ||
          image.data.byteOffset !== pixels) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
      }
      for (var k = 0; k < count; ++k) {
        var r = (rects >> 2) + 4 * k;
        var rx = HEAP32[r], ry = HEAP32[r + 1], rw = HEAP32[r + 2], rh = HEAP32[r + 3];
        ctx.putImageData(image, 0, 0, rx, ry, rw, rh);
        Module.kel.area += rw * rh;
      }
      if (!Module.kel.presents) {
        Module.kel.marks.present = performance.now();
        // The offline copy is made once the game is on the screen.
        setTimeout(registerWorker, 0);
      }
      ++Module.kel.presents;
    },
    sound: function (wav, size) {
      if (!gestured) return;  // no gesture yet
      clearTimeout(audioIdle);
      if (!audio || audio.state === 'closed') audio = makeAudio();
      if (!audio) return;
      var play = function (buffer) {
        if (!audio) return;
        if (playing) { try { playing.stop(); } catch (e) {} }
        var src = audio.createBufferSource();
        src.buffer = buffer;
        src.connect(audio.destination);
        src.start();
        playing = src;
        restAudio(buffer.duration * 1000);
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
        function (e) { tell('sound', 'a sound could not be decoded: ' + e); });
    },
    stopSound: function () {
      ++stops;
      if (playing) { try { playing.stop(); } catch (e) {} }
      playing = null;
      if (audio) restAudio(0);
    },
    show: function () {
      canvas.hidden = false;
      fit();
      // The first frame is drawn and shown, laid out in the page.
      if (!Module.kel.firstFrameAt) Module.kel.firstFrameAt = performance.now();
      // The buttons a frame later: finding their words' font does not hold
      // up the game's first picture.
      requestAnimationFrame(function () {
        setTimeout(function () { if (running) document.getElementById('kel-aids').hidden = false; }, 0);
      });
    },
    closed: function () {
      running = false;
      canvas.hidden = true;
      letGoOfGoal();
      document.getElementById('kel-aids').hidden = true;
      document.getElementById('kel-closed').hidden = false;
      fit();
      if (Module.kel.releaseLock) Module.kel.releaseLock();
    },
    // Before each wait: what was made without a write.
    persist: function () {
      if (!made) return;
      made = false;
      persistAll();
    },
    releaseLock: null,
  };

  // One copy: 'mine' when this tab holds the lock for as long as it plays,
  // 'taken' when another tab plays, 'refused' when the browser gives no
  // lock at all (a sandboxed frame); then no record is read or kept, since
  // another tab may be playing with them.
  function acquire() {
    return new Promise(function (resolve) {
      if (navigator.locks && navigator.locks.request) {
        var asked;
        try {
          asked = navigator.locks.request(LOCK_NAME, { ifAvailable: true }, function (lock) {
            if (!lock) { resolve('taken'); return; }
            resolve('mine');
            return new Promise(function (release) { Module.kel.releaseLock = release; });
          });
        } catch (e) {
          asked = Promise.reject(e);
        }
        Promise.resolve(asked).catch(function (e) {
          tell('noStorage', 'no lock for the records (' + (e && e.name || e) + '): no record is read or kept');
          resolve('refused');
        });
        return;
      }
      if (!window.BroadcastChannel) { resolve('mine'); return; }
      // Without locks: ask whether a tab plays already.
      var ch = new BroadcastChannel(LOCK_NAME), answered = false;
      ch.onmessage = function (e) {
        if (e.data === 'playing?' && running) ch.postMessage('playing');
        if (e.data === 'playing') answered = true;
      };
      ch.postMessage('playing?');
      setTimeout(function () { resolve(answered ? 'taken' : 'mine'); }, 300);
    });
  }

  // Once kel.js has run to its end, so kel.wasm's compiling starts first:
  // the page in the game's language, laid out; the lock, then the records
  // from the storage (whose first reading is slow), while kel.wasm is
  // fetched and compiled off this thread.
  var prepared = Promise.resolve().then(function () {
    // The lock asked for first: its answer is the slowest of these.
    var locked = acquire();
    document.documentElement.lang = lang.replace('_', '-');
    document.querySelector('#kel-closed span').textContent = text.closed;
    document.querySelector('#kel-closed a').textContent = text.again;
    [['kel-help-button', text.helpButton, text.helpTitle], ['kel-goal-button', text.goalButton, text.goalTitle]]
      .forEach(function (b) {
        var button = document.getElementById(b[0]);
        button.querySelector('.label').textContent = b[1];
        button.title = b[2];
      });
    ctx = canvas.getContext('2d');
    fit();
    window.addEventListener('resize', fit);
    return locked;
  }).then(function (got) {
    Module.kel.marks.locked = performance.now();
    if (got === 'taken') {
      tell('second');
      return null;  // the program never starts here
    }
    if (got === 'mine') store = openStorage();
    return readStored();
  });

  // The glyphs of the language the page speaks, fetched while kel.wasm is;
  // the program reads them from its files.
  var glyphs = fetch('kel-glyphs-' + lang + '.bin').then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.arrayBuffer();
  }).then(function (bytes) {
    Module.kel.marks.glyphs = performance.now();
    return new Uint8Array(bytes);
  });

  // The program starts once it has its glyphs; it makes what needs no
  // file while the lock is still being asked for, then waits for the
  // records (kel.records).
  Module.preRun = (Module.preRun || []).concat([function () {
    Module.kel.marks.instantiated = performance.now();
    addRunDependency('kel-glyphs');
    glyphs.then(function (bytes) {
      FS.writeFile(GLYPHS, bytes);
      removeRunDependency('kel-glyphs');
    }, function (e) {
      tell('stopped', 'the glyphs could not be fetched: ' + (e && e.message || e));
    });
  }]);
  // Resolves to true once the records folder and the settings are filled
  // and the page listens, false where another tab plays (nothing is read).
  Module.kel.records = function () {
    return prepared.then(function (found) {
      if (!found) return false;
      fillFolder(found);
      watchWrites();
      listen();
      listenAids();
      running = true;
      return true;
    }).catch(function (e) {
      tell('stopped', 'the records could not be read: ' + (e && e.message || e));
      return false;
    });
  };
  Module.onRuntimeInitialized = function () { Module.kel.marks.main = performance.now(); };
  Module.printErr = function (text) { console.warn(text); };
  Module.onAbort = function (what) {
    running = false;
    letGoOfGoal();
    document.getElementById('kel-aids').hidden = true;
    tell('stopped', 'stopped: ' + what);
  };
})();
