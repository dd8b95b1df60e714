// The page's side of the web host (platform/web/*.cpp), its first part: the page record each run
// is handed, the waits, input and its keys, the main window and its canvas, sound, and the game's
// end. The menu bar, the dialogs and the files are in library_menu.js, library_dialogs.js and
// library_files.js; the numbers shared with the host are $SnakeIs, which the build writes from
// js.h. The page only queues what the player does; the game takes it in its own order when it
// next asks. The page (apps/web/page.js) hands each run of the program a `snakePage` record: the
// element to build in, the pad a touch screen shows, the files, the audio graph, and where
// problems and the game's end are said.
//
// Emscripten's library tools take these files in a dialect of their own: each entry, and each
// member function of an entry's object, is a `function` expression (an entry written as an arrow
// comes out without its name, and a method is refused), an object entry holds only functions and
// plain values (it is copied as text, so a Map would come out as {}), and no declaration
// destructures (the optimizer drops it). Inside the functions they are ES2017: const and let,
// arrows, template literals, for...of.

mergeInto(LibraryManager.library, {
  $SnakeHost__deps: ['$Asyncify', '$SnakeIs', '$SnakeMenu', '$SnakeDialogs'],
  $SnakeHost: {
    page: null,
    queue: [],      // input for the game: {kind, value, fromMenu}
    waiter: null,   // the wakeUp of a wait for input
    callbacks: [],  // what runs on the next turn of the event loop
    channel: null,
    window: null,
    canvas: null,
    context: null,
    picture: null,  // the canvas's ImageData, over the program's own client-area pixels
    firstPaint: true,
    ratioQuery: null,
    wave: null,     // the source node of the wave playing
    music: null,

    start: function() {
      if (SnakeHost.page) return SnakeHost.page;
      const page = Module['snakePage'];
      SnakeHost.page = page;
      SnakeHost.channel = new MessageChannel();
      SnakeHost.channel.port1.onmessage = () => {
        const due = SnakeHost.callbacks;
        SnakeHost.callbacks = [];
        for (const callback of due) callback();
      };
      const signal = {capture: true, signal: page.abort.signal};
      document.addEventListener('keydown', SnakeHost.onKey, signal);
      document.addEventListener('visibilitychange', SnakeHost.onHidden, signal);
      window.addEventListener('gamepadconnected', SnakeHost.padsThere, signal);
      window.addEventListener('gamepaddisconnected', SnakeHost.padsThere, signal);
      try {
        SnakeHost.padsThere();
      } catch (e) {}  // a page the browser gives no pads
      if (page.pad) SnakeHost.wirePad(page.pad, page.abort.signal);
      // A finger's long press over the game opens no menu of the browser's (a mouse's still does).
      // Where the menu's event does not say what made it, the last pointer put down does.
      document.addEventListener('pointerdown', event => {
        SnakeHost.lastPointer = event.pointerType;
      }, signal);
      document.addEventListener('contextmenu', event => {
        const kind = event.pointerType || SnakeHost.lastPointer;
        if (kind && kind !== 'mouse' && event.target && event.target.closest &&
            event.target.closest('#desk, .snake-pad')) {
          event.preventDefault();
        }
      }, signal);
      // The windows are centred in the desk whatever changes its size: the browser's window, or
      // the page's notice above it coming and going.
      const resized = new ResizeObserver(SnakeHost.fit);
      resized.observe(page.desk);
      page.abort.signal.addEventListener('abort', () => resized.disconnect());
      page.stopAudio = () => {
        SnakeHost.stopWave();
        SnakeHost.stopMusic();
      };
      return page;
    },

    // On the next turn of the page's event loop: a timeout set from there is not clamped as
    // timeouts nested in timeouts are.
    soon: function(callback) {
      SnakeHost.callbacks.push(callback);
      SnakeHost.channel.port2.postMessage(0);
    },

    log: function(entry) {
      const page = SnakeHost.page;
      if (page && page.test) {
        entry.t = performance.now();
        page.log.push(entry);
      }
    },

    push: function(kind, value, fromMenu) {
      if (SnakeHost.page.dead) return;
      SnakeHost.queue.push({kind: kind, value: value, fromMenu: fromMenu ? 1 : 0});
      SnakeHost.wake();
    },

    wake: function() {
      const waiter = SnakeHost.waiter;
      SnakeHost.waiter = null;
      if (waiter) waiter();
    },

    element: function(tag, className, parent) {
      const e = document.createElement(tag);
      if (className) e.className = className;
      if (parent) parent.append(e);
      return e;
    },

    caption: function(frame, text, icon, closeBox) {
      const bar = SnakeHost.element('div', 'snake-caption', frame);
      if (icon) {
        const img = SnakeHost.element('img', 'snake-caption-icon', bar);
        img.src = icon.src;
        img.alt = '';
      }
      SnakeHost.element('span', 'snake-title', bar).textContent = text;
      if (!closeBox) return null;
      const close = SnakeHost.element('button', 'snake-close', bar);
      close.type = 'button';
      close.title = 'Close';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u00d7';
      close.tabIndex = -1;
      return close;
    },

    // Centred on the page at a whole screen pixel, so that pictures are not drawn between pixels.
    place: function(element) {
      const desk = SnakeHost.page.desk, ratio = window.devicePixelRatio || 1;
      const snap = v => Math.max(0, Math.round(v * ratio) / ratio) + 'px';
      element.style.left = snap((desk.clientWidth - element.offsetWidth) / 2);
      element.style.top = snap((desk.clientHeight - element.offsetHeight) / 2);
    },
    // Scaled from its top left corner and centred, its corner on a whole screen pixel of the
    // page's (the desk may lie between two, below a notice): moved by the transform, whose
    // lengths are not rounded as a layout's are.
    placeScaled: function(element, scale) {
      const desk = SnakeHost.page.desk, ratio = window.devicePixelRatio || 1;
      const at = desk.getBoundingClientRect();
      const snap = (origin, room, size) =>
        Math.round((origin + Math.max(0, (room - size * scale) / 2)) * ratio) / ratio - origin;
      const x = snap(at.left + window.scrollX + desk.clientLeft, desk.clientWidth, element.offsetWidth);
      const y = snap(at.top + window.scrollY + desk.clientTop, desk.clientHeight, element.offsetHeight);
      element.style.left = '0px';
      element.style.top = '0px';
      element.style.transformOrigin = '0 0';
      element.style.transform = `translate(${x}px, ${y}px) scale(${scale})`;
    },

    // ---- the windows' scale: a whole number of screen pixels per picture pixel ------------------
    // Where the window fits the desk as it always was (the canvas at the largest whole number of
    // screen pixels per pixel, the frame in the page's pixels) it stays so. Where it does not (a
    // phone, a narrow window), the whole of it, frame, menu bar and strip, is scaled to the largest
    // whole number of screen pixels per game pixel that fits, and only where not even one fits to
    // the largest scale that does, nearest-neighbour all the same. The dialog alike, on its own.
    // Scaled by a transform, not zoomed: a zoomed border is never thinner than a page pixel, and
    // a transform puts every game pixel's edge on a screen pixel's.
    scaleToFit: function(element, canvas) {
      const desk = SnakeHost.page.desk, ratio = window.devicePixelRatio || 1;
      const whole = Math.max(1, Math.floor(ratio + 1e-6));
      const size = perPixel => {
        element.style.transform = '';
        if (canvas) {
          canvas.style.width = `${canvas.width * perPixel}px`;
          canvas.style.height = `${canvas.height * perPixel}px`;
        }
        const box = element.getBoundingClientRect();
        return [box.width, box.height];
      };
      const fits = (box, scale) => box[0] * scale <= desk.clientWidth + 1e-3 &&
                                   box[1] * scale <= desk.clientHeight + 1e-3;
      let scale = 1;
      if (!fits(size(whole / ratio), 1)) {
        const box = size(1);
        let k = whole;
        while (k > 1 && !fits(box, k / ratio)) k--;
        scale = fits(box, k / ratio) ? k / ratio
                                     : Math.min(desk.clientWidth / box[0], desk.clientHeight / box[1]);
        SnakeHost.placeScaled(element, scale);
      } else {
        SnakeHost.place(element);
      }
      return scale;
    },

    fit: function() {
      if (SnakeHost.page.dead) return;
      if (SnakeDialogs.dialog && !SnakeDialogs.dialog.frame.hidden) {
        SnakeHost.scaleToFit(SnakeDialogs.dialog.frame, null);
      }
      if (!SnakeHost.canvas) return;
      if (!SnakeHost.window.hidden) SnakeHost.scaleToFit(SnakeHost.window, SnakeHost.canvas);
      SnakeHost.watchRatio(window.devicePixelRatio || 1);
    },
    watchRatio: function(ratio) {
      if (SnakeHost.ratioQuery) SnakeHost.ratioQuery.removeEventListener('change', SnakeHost.fit);
      SnakeHost.ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
      SnakeHost.ratioQuery.addEventListener('change', SnakeHost.fit);
    },

    // ---- keys ------------------------------------------------------------------------------------
    // The virtual-key code the game knows a key by, as the desktop hosts send them; 0 for none.
    virtualKey: function(event) {
      const code = event.keyCode;
      if (code === 8 || code === 9 || code === 13 || code === 27 || code === 32) return code;
      if (code >= 37 && code <= 40) return code;
      if (code >= 65 && code <= 90) return code;
      if (code >= 48 && code <= 57 && !event.shiftKey) return code;
      if (code >= 112 && code <= 123) return code;
      return 0;
    },
    // A key goes to the message box or the dialog when one is up, else to an open menu or the
    // menu bar, else to the game.
    onKey: function(event) {
      const page = SnakeHost.page;
      if (page.dead || (event.target && event.target.closest && event.target.closest('.snake-page-tools'))) return;
      if (SnakeDialogs.key(event)) return;
      if (!SnakeHost.window) return;
      if (SnakeMenu.key(event) || event.altKey) return;
      if (event.ctrlKey || event.metaKey) return;
      const code = SnakeHost.virtualKey(event);
      if (code >= 37 && code <= 40 || code === 27 || code === 32) event.preventDefault();
      if (code) SnakeHost.push(SnakeIs.InputKey, code, false);
    },

    // ---- touch: the pad and swipes send what the keyboard and the menu send ------------------------
    // Only where the keyboard's arrows would reach the game: not while a menu is open, nor the
    // dialog or the message box up, as a gamepad's on the desktop.
    reachesGame: function() {
      return !SnakeHost.page.dead && !!SnakeHost.window && !SnakeDialogs.box && !SnakeDialogs.dialog &&
             !(SnakeMenu.menu && SnakeMenu.menu.open >= 0);
    },
    // An arrow key's key-down.
    arrow: function(code) {
      if (SnakeHost.reachesGame()) SnakeHost.push(SnakeIs.InputKey, code, false);
    },
    // Game > Pause's command, which the host sends for it.
    pause: function() {
      if (SnakeHost.reachesGame()) SnakeHost.push(SnakeIs.InputPause, 0, false);
    },
    // A button of the pad acts as it is pressed, once a press; it takes neither the focus nor the
    // mouse events a browser makes of a tap.
    wirePad: function(pad, abort) {
      const arrows = {left: 37, up: 38, right: 39, down: 40};
      for (const button of pad.querySelectorAll('[data-pad]')) {
        const name = button.dataset.pad;
        const release = () => button.classList.remove('snake-pressed');
        button.addEventListener('pointerdown', event => {
          event.preventDefault();
          button.classList.add('snake-pressed');
          if (name === 'pause') SnakeHost.pause();
          else SnakeHost.arrow(arrows[name]);
        }, {signal: abort});
        for (const kind of ['pointerup', 'pointercancel', 'pointerleave']) {
          button.addEventListener(kind, release, {signal: abort});
        }
      }
    },
    // A stroke of a finger (or a pen) on the board: once it has gone SWIPE pixels of the page from
    // where it began, its longer axis is one arrow, sent once; the rest of the stroke sends nothing,
    // and a stroke that never goes so far sends nothing at all. A mouse drags nothing.
    SWIPE: 24,
    stroke: null,   // {id, x, y, sent}
    lastPointer: '',
    swipes: function(canvas) {
      canvas.addEventListener('pointerdown', event => {
        if (event.pointerType === 'mouse' || SnakeHost.stroke) return;
        SnakeHost.stroke = {id: event.pointerId, x: event.clientX, y: event.clientY, sent: false};
      });
      canvas.addEventListener('pointermove', event => {
        const stroke = SnakeHost.stroke;
        if (!stroke || stroke.id !== event.pointerId || stroke.sent) return;
        const dx = event.clientX - stroke.x, dy = event.clientY - stroke.y;
        if (Math.max(Math.abs(dx), Math.abs(dy)) < SnakeHost.SWIPE || Math.abs(dx) === Math.abs(dy)) return;
        stroke.sent = true;
        if (Math.abs(dx) > Math.abs(dy)) SnakeHost.arrow(dx > 0 ? 39 : 37);
        else SnakeHost.arrow(dy > 0 ? 40 : 38);
      });
      const end = event => {
        if (SnakeHost.stroke && SnakeHost.stroke.id === event.pointerId) SnakeHost.stroke = null;
      };
      canvas.addEventListener('pointerup', end);
      canvas.addEventListener('pointercancel', end);
    },

    // ---- the gamepads, read by polling navigator.getGamepads() ------------------------------------
    // Only pads the browser maps to the standard layout: another's numbers could be any button.
    // Looked at only once the browser has said a pad is there (it says so at a pad's first press).
    padPresent: false,
    padSeen: '',    // the state the host last read, as text
    padPoll: 0,     // the timer that watches the pads while the game waits for input
    padState: function() {
      let buttons = 0, x = 0, y = 0;
      const pads = SnakeHost.padPresent && navigator.getGamepads ? navigator.getGamepads() : [];
      for (const pad of pads) {
        if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
        pad.buttons.forEach((button, i) => {
          if (button.pressed && i < 32) buttons |= 1 << i;
        });
        const px = pad.axes[0] || 0, py = pad.axes[1] || 0;
        // Of two sticks pushed, the one pushed further.
        if (Math.max(Math.abs(px), Math.abs(py)) > Math.max(Math.abs(x), Math.abs(y))) {
          x = px;
          y = py;
        }
      }
      const axis = v => Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
      return [buttons >>> 0, axis(x), axis(y)];
    },
    padsThere: function() {
      const pads = navigator.getGamepads ? navigator.getGamepads() : [];
      SnakeHost.padPresent = Array.prototype.some.call(pads, pad => pad && pad.connected);
      SnakeHost.wake();  // a wait under way looks again, and watches the pads from then on
    },

    // ---- a hidden page --------------------------------------------------------------------------------
    // Another tab, a locked phone: the host sends Game > Pause's command for it if, when the game
    // takes it in its turn, a game runs; else nothing.
    onHidden: function() {
      if (document.visibilityState === 'hidden' && SnakeHost.window) {
        SnakeHost.push(SnakeIs.InputHidden, 0, false);
      }
    },

    // ---- sound -------------------------------------------------------------------------------------
    stopWave: function() {
      if (SnakeHost.wave) {
        try { SnakeHost.wave.stop(); } catch (e) {}
        SnakeHost.wave = null;
      }
    },
    stopMusic: function() {
      if (SnakeHost.music) {
        try { SnakeHost.music.stop(); } catch (e) {}
        SnakeHost.music = null;
      }
    },
    play: function(buffer, output) {
      const audio = SnakeHost.page.audio;
      const source = audio.context.createBufferSource();
      source.buffer = buffer;
      source.connect(output);
      source.start();
      return source;
    },

    // The game's name for one of the page's files, with '/'.
    fileName: function(pointer) {
      return UTF8ToString(pointer).replace(/\\/g, '/');
    },
  },

  // ---- waits -------------------------------------------------------------------------------------
  web_wait__deps: ['$SnakeHost'],
  web_wait: function(mode, milliseconds) {
    const page = SnakeHost.start();
    return Asyncify.handleSleep(wakeUp => {
      let done = false;
      const resume = () => {
        if (done) return;
        done = true;
        if (SnakeHost.waiter === resume) SnakeHost.waiter = null;
        clearInterval(SnakeHost.padPoll);
        // A run the page has let go of, or one that has ended, never goes on.
        if (!page.dead && !page.ended) wakeUp();
      };
      if (mode === SnakeIs.WaitFrame) {
        requestAnimationFrame(() => SnakeHost.soon(resume));
        setTimeout(resume, 100);  // a page out of sight draws no frames
        return;
      }
      if (mode === SnakeIs.WaitInput && SnakeHost.queue.length) {
        SnakeHost.soon(resume);
        return;
      }
      if (mode === SnakeIs.WaitInput) {
        SnakeHost.waiter = resume;
        // A pad pressed or let go is input: the pads are watched about once a frame.
        if (SnakeHost.padPresent) {
          clearInterval(SnakeHost.padPoll);
          SnakeHost.padPoll = setInterval(() => {
            if (SnakeHost.padState().join() !== SnakeHost.padSeen) resume();
          }, 16);
        }
      }
      SnakeHost.soon(() => {
        if (milliseconds > 0) {
          setTimeout(resume, milliseconds);
        } else if (milliseconds === 0 || mode === SnakeIs.WaitSleep) {
          resume();
        }
      });
    });
  },

  web_pad_state__deps: ['$SnakeHost'],
  web_pad_state: function(buttons, x, y) {
    const state = SnakeHost.padState();
    if (state.join() !== SnakeHost.padSeen) {
      SnakeHost.log({what: 'pad', buttons: state[0], x: state[1], y: state[2]});
    }
    SnakeHost.padSeen = state.join();
    HEAPU32[buttons >> 2] = state[0];
    HEAP32[x >> 2] = state[1];
    HEAP32[y >> 2] = state[2];
  },

  web_take_input__deps: ['$SnakeHost'],
  web_take_input: function(value, fromMenu) {
    const input = SnakeHost.queue.shift();
    if (!input) return 0;
    HEAPU32[value >> 2] = input.value;
    HEAP32[fromMenu >> 2] = input.fromMenu;
    return input.kind;
  },

  // ---- the main window ---------------------------------------------------------------------------
  web_screen_size__deps: ['$SnakeHost'],
  web_screen_size: function(width, height) {
    SnakeHost.start();
    HEAPU32[width >> 2] = window.screen.width;
    HEAPU32[height >> 2] = window.screen.height;
  },

  web_window_create__deps: ['$SnakeHost'],
  web_window_create: function(caption, icon, width, height, closeBox, rgba) {
    const page = SnakeHost.start();
    performance.mark('snake-window');
    const frame = SnakeHost.element('div', 'snake-window');
    frame.hidden = true;
    frame.setAttribute('role', 'application');
    const close = SnakeHost.caption(frame, UTF8ToString(caption), SnakeDialogs.images[icon - 1], closeBox);
    if (close) {
      close.addEventListener('click', () => {
        // While the message box is open its owner takes no input, its close box included.
        if (!SnakeDialogs.box) SnakeHost.push(SnakeIs.InputClose, 0, false);
      });
    }
    if (SnakeMenu.menu) frame.append(SnakeMenu.menu.bar);
    const client = SnakeHost.element('div', 'snake-client', frame);
    const canvas = SnakeHost.element('canvas', 'snake-canvas', client);
    canvas.width = width;
    canvas.height = height;
    canvas.setAttribute('aria-label', 'The board');
    SnakeHost.swipes(canvas);
    SnakeHost.canvas = canvas;
    SnakeHost.context = canvas.getContext('2d', {alpha: false});
    SnakeHost.picture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 4 * width * height),
                                      width, height);
    SnakeHost.window = frame;
    page.desk.append(frame);
    page.canvas = canvas;
    SnakeHost.fit();
  },

  web_window_show__deps: ['$SnakeHost'],
  web_window_show: function() {
    SnakeHost.window.hidden = false;
    SnakeHost.fit();
  },

  web_paint__deps: ['$SnakeHost'],
  web_paint: function(x, y, width, height) {
    const picture = SnakeHost.picture;
    if (!picture) return;
    SnakeHost.context.putImageData(picture, 0, 0, x, y, width, height);
    if (SnakeHost.firstPaint) {
      SnakeHost.firstPaint = false;
      performance.mark('snake-first-paint');
      requestAnimationFrame(() => performance.mark('snake-board'));
    }
  },

  // ---- sound ----------------------------------------------------------------------------------------
  web_play_wave__deps: ['$SnakeHost'],
  web_play_wave: function(name) {
    const page = SnakeHost.start(), audio = page.audio;
    const file = SnakeHost.fileName(name);
    SnakeHost.stopWave();
    // No sound before the player's first key or click: the page has no audio until then.
    const buffer = audio.context && audio.buffers.get(file);
    SnakeHost.log({what: 'sound', op: 'play', file: file, heard: !!buffer,
                   state: audio.context ? audio.context.state : 'none'});
    if (buffer) SnakeHost.wave = SnakeHost.play(buffer, audio.waves);
  },

  web_stop_wave__deps: ['$SnakeHost'],
  web_stop_wave: function() {
    SnakeHost.stopWave();
    SnakeHost.log({what: 'sound', op: 'stop'});
  },

  web_music_exists__deps: ['$SnakeHost'],
  web_music_exists: function(name) {
    const page = SnakeHost.start();
    return page.files.has(SnakeHost.fileName(name)) ? 1 : 0;
  },

  web_music_play__deps: ['$SnakeHost'],
  web_music_play: function() {
    const audio = SnakeHost.page.audio;
    SnakeHost.stopMusic();
    const buffer = audio.context && audio.music;
    SnakeHost.log({what: 'music', op: 'play', heard: !!buffer,
                   state: audio.context ? audio.context.state : 'none'});
    if (buffer) SnakeHost.music = SnakeHost.play(buffer, audio.tune);
  },

  web_music_stop__deps: ['$SnakeHost'],
  web_music_stop: function() {
    SnakeHost.stopMusic();
    SnakeHost.log({what: 'music', op: 'stop'});
  },

  // ---- the player ------------------------------------------------------------------------------------
  web_problem__deps: ['$SnakeHost'],
  web_problem: function(line) {
    const page = SnakeHost.start();
    page.problem(UTF8ToString(line));
  },

  web_end__deps: ['$SnakeHost'],
  web_end: function(code) {
    const page = SnakeHost.start();
    SnakeMenu.close(true);
    SnakeHost.stopWave();
    SnakeHost.stopMusic();
    page.abort.abort();
    SnakeHost.log({what: 'end', code: code});
    page.end(code);
  },
});
