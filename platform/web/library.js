// The page's side of the web host (platform/web/*.cpp): the canvas, the window frame and its
// menu bar, the start-up dialog, the message box, input, Web Audio and the files. It only
// queues what the player does; the game takes it in its own order when it next asks. The page
// (apps/web/page.js) hands each run of the program a `snakePage` record: the element to build
// in, the files, the audio graph, and where problems and the game's end are said.

mergeInto(LibraryManager.library, {
  $SnakeHost__deps: ['$Asyncify'],
  $SnakeHost: {
    // The numbers the host and the page share, named as in js.h (and, for a file's access and a
    // dialog control's kind, as platform::FileAccess and classic::ControlKind number them).
    is: {
      WaitSleep: 0, WaitInput: 1, WaitFrame: 2,
      InputNone: 0, InputKey: 1, InputCommand: 2, InputClose: 3, InputDialog: 4, InputDialogKey: 5,
      ItemCommand: 0, ItemPopup: 1, ItemSeparator: 2, ItemInert: 3,
      FileGame: 0, FilePlayer: 1, FileNamed: 2,
      ReadWriteOpenAlways: 0, ReadExisting: 1, CreateAlways: 2,
      PushButton: 0, GroupBox: 1, Text: 2, Picture: 3, Icon: 4,
    },
    page: null,
    queue: [],      // input for the game: {kind, value, fromMenu}
    waiter: null,   // the wakeUp of a wait for input
    callbacks: [],  // what runs on the next turn of the event loop
    channel: null,
    images: [],
    controls: [],
    menu: null,
    box: null,
    dialog: null,
    window: null,
    canvas: null,
    context: null,
    picture: null,  // the canvas's ImageData, over the program's own client-area pixels
    firstPaint: true,
    wave: null,     // the source node of the wave playing
    music: null,

    start: function() {
      if (SnakeHost.page) return SnakeHost.page;
      var page = Module['snakePage'];
      SnakeHost.page = page;
      SnakeHost.channel = new MessageChannel();
      SnakeHost.channel.port1.onmessage = function() {
        var due = SnakeHost.callbacks;
        SnakeHost.callbacks = [];
        for (var i = 0; i < due.length; i++) due[i]();
      };
      var signal = {capture: true, signal: page.abort.signal};
      document.addEventListener('keydown', SnakeHost.onKey, signal);
      // The windows are centred in the desk whatever changes its size: the browser's window, or
      // the page's notice above it coming and going.
      var resized = new ResizeObserver(SnakeHost.fit);
      resized.observe(page.desk);
      page.abort.signal.addEventListener('abort', function() { resized.disconnect(); });
      page.stopAudio = function() { SnakeHost.stopWave(); SnakeHost.stopMusic(); };
      return page;
    },

    // On the next turn of the page's event loop: a timeout set from there is not clamped as
    // timeouts nested in timeouts are.
    soon: function(callback) {
      SnakeHost.callbacks.push(callback);
      SnakeHost.channel.port2.postMessage(0);
    },

    log: function(entry) {
      var page = SnakeHost.page;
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
      var waiter = SnakeHost.waiter;
      SnakeHost.waiter = null;
      if (waiter) waiter();
    },

    // "&New Game" as text and its mnemonic: "&&" is a plain "&".
    mnemonic: function(text) {
      var label = document.createDocumentFragment(), key = '', plain = '';
      for (var i = 0; i < text.length; i++) {
        var c = text[i];
        if (c === '&' && text[i + 1] === '&') {
          plain += '&';
          i++;
        } else if (c === '&' && i + 1 < text.length && !key) {
          label.append(plain);
          plain = '';
          key = text[++i];
          var u = document.createElement('u');
          u.textContent = key;
          label.append(u);
        } else if (c !== '&') {
          plain += c;
        }
      }
      label.append(plain);
      return {label: label, key: key.toLowerCase()};
    },

    element: function(tag, className, parent) {
      var e = document.createElement(tag);
      if (className) e.className = className;
      if (parent) parent.append(e);
      return e;
    },

    caption: function(frame, text, icon, closeBox) {
      var bar = SnakeHost.element('div', 'snake-caption', frame);
      if (icon) {
        var img = SnakeHost.element('img', 'snake-caption-icon', bar);
        img.src = icon.src;
        img.alt = '';
      }
      SnakeHost.element('span', 'snake-title', bar).textContent = text;
      if (closeBox) {
        var close = SnakeHost.element('button', 'snake-close', bar);
        close.type = 'button';
        close.title = 'Close';
        close.setAttribute('aria-label', 'Close');
        close.textContent = '\u00d7';
        close.tabIndex = -1;
        return close;
      }
      return null;
    },

    // Centred on the page at a whole screen pixel, so that pictures are not drawn between pixels.
    place: function(element) {
      var desk = SnakeHost.page.desk, ratio = window.devicePixelRatio || 1;
      var snap = function(v) { return Math.max(0, Math.round(v * ratio) / ratio) + 'px'; };
      element.style.left = snap((desk.clientWidth - element.offsetWidth) / 2);
      element.style.top = snap((desk.clientHeight - element.offsetHeight) / 2);
    },

    // ---- the canvas, held at a whole number of screen pixels per picture pixel ----------------
    fit: function() {
      if (SnakeHost.page.dead) return;
      if (SnakeHost.dialog) SnakeHost.place(SnakeHost.dialog.frame);
      var canvas = SnakeHost.canvas;
      if (!canvas) return;
      var ratio = window.devicePixelRatio || 1;
      var scale = Math.max(1, Math.floor(ratio + 1e-6));
      canvas.style.width = (canvas.width * scale / ratio) + 'px';
      canvas.style.height = (canvas.height * scale / ratio) + 'px';
      if (!SnakeHost.window.hidden) SnakeHost.place(SnakeHost.window);
      SnakeHost.watchRatio(ratio);
    },
    watchRatio: function(ratio) {
      if (SnakeHost.ratioQuery) SnakeHost.ratioQuery.removeEventListener('change', SnakeHost.fit);
      SnakeHost.ratioQuery = window.matchMedia('(resolution: ' + ratio + 'dppx)');
      SnakeHost.ratioQuery.addEventListener('change', SnakeHost.fit);
    },

    // ---- the menu bar --------------------------------------------------------------------------
    openMenu: function(top, byKeyboard) {
      var menu = SnakeHost.menu;
      if (SnakeHost.box) return;
      SnakeHost.closeMenu(true);
      var item = menu.items[top];
      if (!item || !item.popup) return;
      menu.open = top;
      item.button.classList.add('snake-open');
      item.popup.hidden = false;
      menu.highlight = -1;
      if (byKeyboard) SnakeHost.moveHighlight(1);
      SnakeHost.log({what: 'menu', op: 'open', index: top});
    },
    closeMenu: function(quiet) {
      var menu = SnakeHost.menu;
      if (!menu || menu.open < 0) return;
      var item = menu.items[menu.open];
      item.button.classList.remove('snake-open');
      item.popup.hidden = true;
      SnakeHost.setHighlight(-1);
      menu.open = -1;
      if (!quiet) SnakeHost.wake();
    },
    // The items of the open popup that can be chosen, in template order.
    choices: function() {
      var menu = SnakeHost.menu;
      return menu.items.filter(function(item) {
        return item.parent === menu.open &&
               (item.kind === SnakeHost.is.ItemCommand || item.kind === SnakeHost.is.ItemInert);
      });
    },
    setHighlight: function(index) {
      var menu = SnakeHost.menu;
      if (menu.highlight >= 0) menu.items[menu.highlight].element.classList.remove('snake-hot');
      menu.highlight = index;
      if (index >= 0) menu.items[index].element.classList.add('snake-hot');
    },
    moveHighlight: function(step) {
      var choices = SnakeHost.choices();
      if (!choices.length) return;
      var at = choices.findIndex(function(item) { return item.index === SnakeHost.menu.highlight; });
      at = at < 0 ? (step > 0 ? 0 : choices.length - 1) : (at + step + choices.length) % choices.length;
      SnakeHost.setHighlight(choices[at].index);
    },
    choose: function(index) {
      var item = SnakeHost.menu.items[index];
      SnakeHost.closeMenu(true);
      SnakeHost.log({what: 'menu', op: 'choose', id: item.id});
      // Only the game sets a check mark: choosing an item sends its command, nothing more (the
      // About item's too, whose identifier is 0, as the desktop hosts send it).
      if (item.kind === SnakeHost.is.ItemCommand || item.kind === SnakeHost.is.ItemInert) {
        SnakeHost.push(SnakeHost.is.InputCommand, item.id, true);
      } else {
        SnakeHost.wake();
      }
    },
    tops: function() {
      return SnakeHost.menu.items.filter(function(item) { return item.parent < 0; });
    },
    menuKey: function(event) {
      var menu = SnakeHost.menu;
      var key = event.key;
      if (key === 'Escape' || key === 'Alt') {
        SnakeHost.closeMenu(false);
      } else if (key === 'ArrowDown') {
        SnakeHost.moveHighlight(1);
      } else if (key === 'ArrowUp') {
        SnakeHost.moveHighlight(-1);
      } else if (key === 'ArrowLeft' || key === 'ArrowRight') {
        var tops = SnakeHost.tops().filter(function(item) { return item.popup; });
        var at = tops.findIndex(function(item) { return item.index === menu.open; });
        var next = tops[(at + (key === 'ArrowRight' ? 1 : -1) + tops.length) % tops.length];
        SnakeHost.openMenu(next.index, true);
      } else if (key === 'Enter' || key === ' ') {
        if (menu.highlight >= 0) SnakeHost.choose(menu.highlight);
      } else if (key.length === 1) {
        var letter = key.toLowerCase();
        var found = SnakeHost.choices().filter(function(item) { return item.key === letter; });
        if (found.length) SnakeHost.choose(found[0].index);
      }
    },

    // ---- keys ------------------------------------------------------------------------------------
    // The virtual-key code the game knows a key by, as the desktop hosts send them; 0 for none.
    virtualKey: function(event) {
      var code = event.keyCode;
      if (code === 8 || code === 9 || code === 13 || code === 27 || code === 32) return code;
      if (code >= 37 && code <= 40) return code;
      if (code >= 65 && code <= 90) return code;
      if (code >= 48 && code <= 57 && !event.shiftKey) return code;
      if (code >= 112 && code <= 123) return code;
      return 0;
    },
    onKey: function(event) {
      var page = SnakeHost.page;
      if (page.dead || (event.target && event.target.closest && event.target.closest('.snake-page-tools'))) return;
      if (SnakeHost.box) {
        // The message box has the keyboard: its owner takes none of it.
        if (event.key === 'Enter' || event.key === 'Escape' || event.key === ' ') SnakeHost.box.ok.click();
        event.preventDefault();
        return;
      }
      if (SnakeHost.dialog) {
        // Escape is the cancel command, Enter the OK command (the button is not the default one);
        // Space clicks the focused button as the browser does.
        if (event.key === 'Escape' || event.key === 'Enter') {
          event.preventDefault();
          SnakeHost.log({what: 'dialog-key', key: event.key});
          SnakeHost.push(SnakeHost.is.InputDialogKey, event.key === 'Enter' ? 0 : 1, false);
        }
        return;
      }
      if (!SnakeHost.window) return;
      var menu = SnakeHost.menu;
      if (menu && menu.open >= 0) {
        event.preventDefault();
        SnakeHost.menuKey(event);
        return;
      }
      if (event.altKey) {
        // With Alt held a key belongs to the menu bar.
        if (menu && event.key.length === 1) {
          var letter = event.key.toLowerCase();
          var top = SnakeHost.tops().filter(function(item) { return item.key === letter && item.popup; });
          if (top.length) {
            event.preventDefault();
            SnakeHost.openMenu(top[0].index, true);
          }
        }
        return;
      }
      if (event.ctrlKey || event.metaKey) return;
      var code = SnakeHost.virtualKey(event);
      if (code >= 37 && code <= 40 || code === 27 || code === 32) event.preventDefault();
      if (code) SnakeHost.push(SnakeHost.is.InputKey, code, false);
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
      var audio = SnakeHost.page.audio;
      var source = audio.context.createBufferSource();
      source.buffer = buffer;
      source.connect(output);
      source.start();
      return source;
    },

    fileName: function(pointer) {
      return UTF8ToString(pointer).replace(/\\/g, '/');
    },
    fileError: 'no error',
    handles: {},
    nextHandle: 1,
  },

  // ---- waits -------------------------------------------------------------------------------------
  web_wait__deps: ['$SnakeHost'],
  web_wait: function(mode, milliseconds) {
    var page = SnakeHost.start();
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var resume = function() {
        if (done) return;
        done = true;
        if (SnakeHost.waiter === resume) SnakeHost.waiter = null;
        // A run the page has let go of, or one that has ended, never goes on.
        if (!page.dead && !page.ended) wakeUp();
      };
      if (mode === SnakeHost.is.WaitFrame) {
        requestAnimationFrame(function() { SnakeHost.soon(resume); });
        setTimeout(resume, 100);  // a page out of sight draws no frames
        return;
      }
      if (mode === SnakeHost.is.WaitInput && SnakeHost.queue.length) {
        SnakeHost.soon(resume);
        return;
      }
      if (mode === SnakeHost.is.WaitInput) SnakeHost.waiter = resume;
      SnakeHost.soon(function() {
        if (milliseconds > 0) {
          setTimeout(resume, milliseconds);
        } else if (milliseconds === 0 || mode === SnakeHost.is.WaitSleep) {
          resume();
        }
      });
    });
  },

  web_take_input__deps: ['$SnakeHost'],
  web_take_input: function(value, fromMenu) {
    var input = SnakeHost.queue.shift();
    if (!input) return 0;
    HEAPU32[value >> 2] = input.value;
    HEAP32[fromMenu >> 2] = input.fromMenu;
    return input.kind;
  },

  web_menu_open__deps: ['$SnakeHost'],
  web_menu_open: function() {
    return SnakeHost.menu && SnakeHost.menu.open >= 0 ? 1 : 0;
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
    var page = SnakeHost.start();
    performance.mark('snake-window');
    var frame = SnakeHost.element('div', 'snake-window');
    frame.hidden = true;
    frame.setAttribute('role', 'application');
    var close = SnakeHost.caption(frame, UTF8ToString(caption), SnakeHost.images[icon - 1], closeBox);
    if (close) {
      close.addEventListener('click', function() {
        // While the message box is open its owner takes no input, its close box included.
        if (!SnakeHost.box) SnakeHost.push(SnakeHost.is.InputClose, 0, false);
      });
    }
    if (SnakeHost.menu) frame.append(SnakeHost.menu.bar);
    var client = SnakeHost.element('div', 'snake-client', frame);
    var canvas = SnakeHost.element('canvas', 'snake-canvas', client);
    canvas.width = width;
    canvas.height = height;
    canvas.setAttribute('aria-label', 'The board');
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
    var picture = SnakeHost.picture;
    if (!picture) return;
    SnakeHost.context.putImageData(picture, 0, 0, x, y, width, height);
    if (SnakeHost.firstPaint) {
      SnakeHost.firstPaint = false;
      performance.mark('snake-first-paint');
      requestAnimationFrame(function() { performance.mark('snake-board'); });
    }
  },

  // ---- the menu bar --------------------------------------------------------------------------------
  web_menu_item__deps: ['$SnakeHost'],
  web_menu_item: function(index, parent, column, row, kind, id, label) {
    SnakeHost.start();
    if (!SnakeHost.menu) SnakeHost.menu = {items: [], open: -1, highlight: -1, bar: null};
    var text = SnakeHost.mnemonic(UTF8ToString(label));
    SnakeHost.menu.items[index] = {index: index, parent: parent, column: column, row: row,
                                   kind: kind, id: id, label: text.label, key: text.key};
  },

  web_menu_built__deps: ['$SnakeHost'],
  web_menu_built: function() {
    var menu = SnakeHost.menu;
    var bar = SnakeHost.element('div', 'snake-menubar');
    bar.setAttribute('role', 'menubar');
    menu.bar = bar;
    menu.items.forEach(function(item) {
      if (item.parent < 0) {
        var button = SnakeHost.element('div', 'snake-menu-title', bar);
        button.setAttribute('role', 'menuitem');
        button.append(item.label);
        item.button = button;
        item.element = button;
        button.addEventListener('mousedown', function(event) {
          event.preventDefault();
          if (menu.open === item.index) SnakeHost.closeMenu(false);
          else SnakeHost.openMenu(item.index, false);
        });
        button.addEventListener('mouseenter', function() {
          if (menu.open >= 0 && menu.open !== item.index) SnakeHost.openMenu(item.index, false);
        });
      } else {
        var owner = menu.items[item.parent];
        var column = owner.columns[item.column];
        if (!column) {
          column = owner.columns[item.column] = SnakeHost.element('div', 'snake-menu-column', owner.popup);
        }
        var separator = item.kind === SnakeHost.is.ItemSeparator;
        var element = SnakeHost.element('div', separator ? 'snake-menu-separator' : 'snake-menu-item', column);
        item.element = element;
        if (item.id) element.dataset.command = item.id;
        if (!separator) {
          element.setAttribute('role', 'menuitem');
          SnakeHost.element('span', 'snake-check', element);
          SnakeHost.element('span', 'snake-menu-label', element).append(item.label);
          element.addEventListener('mouseenter', function() { SnakeHost.setHighlight(item.index); });
          element.addEventListener('mouseup', function(event) {
            event.preventDefault();
            SnakeHost.choose(item.index);
          });
        }
      }
      if (item.kind === SnakeHost.is.ItemPopup) {
        item.popup = SnakeHost.element('div', 'snake-popup', item.parent < 0 ? item.button : null);
        item.popup.setAttribute('role', 'menu');
        item.popup.hidden = true;
        item.popup.addEventListener('mousedown', function(event) { event.stopPropagation(); });
        item.columns = [];
      }
    });
    // A click anywhere else takes an open menu down.
    document.addEventListener('mousedown', function(event) {
      if (menu.open >= 0 && !bar.contains(event.target)) SnakeHost.closeMenu(false);
    }, {capture: true, signal: SnakeHost.page.abort.signal});
  },

  web_menu_check__deps: ['$SnakeHost'],
  web_menu_check: function(index, checked) {
    var item = SnakeHost.menu.items[index];
    item.element.classList.toggle('snake-checked', !!checked);
    item.element.setAttribute('aria-checked', checked ? 'true' : 'false');
    SnakeHost.log({what: 'check', id: item.id, checked: !!checked});
  },

  // ---- the start-up dialog ---------------------------------------------------------------------------
  web_dialog_open__deps: ['$SnakeHost'],
  web_dialog_open: function(caption, width, height) {
    var page = SnakeHost.start();
    performance.mark('snake-dialog-open');
    var frame = SnakeHost.element('div', 'snake-dialog');
    frame.hidden = true;
    frame.setAttribute('role', 'dialog');
    SnakeHost.caption(frame, UTF8ToString(caption), null, false);
    var client = SnakeHost.element('div', 'snake-dialog-client', frame);
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    SnakeHost.dialog = {frame: frame, client: client};
    SnakeHost.controls = [];
    page.desk.append(frame);
  },

  web_dialog_control__deps: ['$SnakeHost'],
  web_dialog_control: function(kind, x, y, width, height, id, text, edge) {
    var dialog = SnakeHost.dialog;
    var names = ['snake-button', 'snake-group', 'snake-text', 'snake-picture', 'snake-icon'];
    var element = SnakeHost.element(kind === SnakeHost.is.PushButton ? 'button' : 'div', names[kind], dialog.client);
    element.style.left = x + 'px';
    element.style.top = y + 'px';
    var label = UTF8ToString(text);
    if (kind === SnakeHost.is.PushButton) {
      element.type = 'button';
      element.textContent = label;
      element.addEventListener('click', function() {
        SnakeHost.log({what: 'dialog-command', value: id});
        SnakeHost.push(SnakeHost.is.InputDialog, id, false);
      });
    } else if (kind === SnakeHost.is.GroupBox) {
      SnakeHost.element('span', 'snake-group-title', element).textContent = label;
    } else if (kind === SnakeHost.is.Text) {
      element.textContent = label;
    }
    if (kind <= SnakeHost.is.Text || width > 0) element.style.width = width + 'px';
    if (kind <= SnakeHost.is.Text || height > 0) element.style.height = height + 'px';
    if (edge) element.classList.add('snake-sunken');
    SnakeHost.controls.push(element);
    return SnakeHost.controls.length;
  },

  web_dialog_show__deps: ['$SnakeHost'],
  web_dialog_show: function(focus) {
    var dialog = SnakeHost.dialog;
    dialog.frame.hidden = false;
    SnakeHost.fit();
    if (focus > 0) SnakeHost.controls[focus - 1].focus({preventScroll: true});
    requestAnimationFrame(function() { performance.mark('snake-dialog'); });
    SnakeHost.log({what: 'dialog', op: 'show'});
  },

  web_dialog_image__deps: ['$SnakeHost'],
  web_dialog_image: function(control, image) {
    var element = SnakeHost.controls[control - 1], picture = SnakeHost.images[image - 1];
    if (!element || !picture) return;
    var shown = picture.cloneNode();
    shown.alt = '';
    element.replaceChildren(shown);
    // A control takes its picture's own size, and a picture control its edge's two pixels more.
    var edge = element.classList.contains('snake-sunken') ? 2 : 0;
    element.style.width = (picture.naturalWidth + edge) + 'px';
    element.style.height = (picture.naturalHeight + edge) + 'px';
  },

  web_dialog_close__deps: ['$SnakeHost'],
  web_dialog_close: function() {
    var dialog = SnakeHost.dialog;
    if (dialog) dialog.frame.remove();
    SnakeHost.dialog = null;
    SnakeHost.controls = [];
    SnakeHost.log({what: 'dialog', op: 'end'});
  },

  // An image element from a URL, kept by its number; the program waits for its decoding.
  $SnakeImage__deps: ['$SnakeHost'],
  $SnakeImage: function(url) {
    return Asyncify.handleSleep(function(wakeUp) {
      var image = new Image();
      image.src = url;
      image.decode().then(function() {
        SnakeHost.images.push(image);
        wakeUp(SnakeHost.images.length);
      }, function() {
        wakeUp(0);
      });
    });
  },

  // The game decoded the picture: 0xAARRGGBB words, rows top to bottom.
  web_image_pixels__deps: ['$SnakeHost', '$SnakeImage'],
  web_image_pixels: function(pixels, width, height) {
    SnakeHost.start();
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d');
    var data = context.createImageData(width, height);
    var words = HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height);
    for (var i = 0; i < words.length; ++i) {
      var word = words[i];
      data.data[4 * i] = (word >>> 16) & 255;
      data.data[4 * i + 1] = (word >>> 8) & 255;
      data.data[4 * i + 2] = word & 255;
      data.data[4 * i + 3] = word >>> 24;
    }
    context.putImageData(data, 0, 0);
    return SnakeImage(canvas.toDataURL('image/png'));
  },

  // A PNG image whose header the game has checked, decoded by the page.
  web_image_png__deps: ['$SnakeHost', '$SnakeImage'],
  web_image_png: function(bytes, size) {
    SnakeHost.start();
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: 'image/png'});
    return SnakeImage(URL.createObjectURL(blob));
  },

  // ---- the message box -----------------------------------------------------------------------------
  web_box_open__deps: ['$SnakeHost'],
  web_box_open: function(text, title) {
    var page = SnakeHost.start();
    SnakeHost.closeMenu(true);
    // Modal: a cover over the whole page takes the pointer, the box the keyboard.
    var cover = SnakeHost.element('div', 'snake-modal-cover', page.desk);
    var frame = SnakeHost.element('div', 'snake-box', cover);
    frame.setAttribute('role', 'alertdialog');
    SnakeHost.caption(frame, UTF8ToString(title), null, false);
    var body = SnakeHost.element('div', 'snake-box-body', frame);
    SnakeHost.element('div', 'snake-box-icon snake-icon-information', body).textContent = 'i';
    var message = SnakeHost.element('div', 'snake-box-text', body);
    message.textContent = UTF8ToString(text);
    var buttons = SnakeHost.element('div', 'snake-box-buttons', frame);
    var ok = SnakeHost.element('button', 'snake-button', buttons);
    ok.type = 'button';
    ok.textContent = 'OK';
    var box = {cover: cover, ok: ok, closed: false};
    ok.addEventListener('click', function() {
      box.closed = true;
      SnakeHost.wake();
    });
    SnakeHost.box = box;
    ok.focus({preventScroll: true});
    SnakeHost.log({what: 'box', op: 'open', title: UTF8ToString(title), text: message.textContent});
  },

  web_box_closed__deps: ['$SnakeHost'],
  web_box_closed: function() {
    return SnakeHost.box && SnakeHost.box.closed ? 1 : 0;
  },

  web_box_close__deps: ['$SnakeHost'],
  web_box_close: function() {
    if (SnakeHost.box) SnakeHost.box.cover.remove();
    SnakeHost.box = null;
    SnakeHost.log({what: 'box', op: 'close'});
  },

  // ---- sound ----------------------------------------------------------------------------------------
  web_play_wave__deps: ['$SnakeHost'],
  web_play_wave: function(name) {
    var page = SnakeHost.start(), audio = page.audio;
    var file = SnakeHost.fileName(name);
    SnakeHost.stopWave();
    // No sound before the player's first key or click: the page has no audio until then.
    var buffer = audio.context && audio.buffers.get(file);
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
    var page = SnakeHost.start();
    return page.files.has(SnakeHost.fileName(name)) ? 1 : 0;
  },

  web_music_play__deps: ['$SnakeHost'],
  web_music_play: function() {
    var audio = SnakeHost.page.audio;
    SnakeHost.stopMusic();
    var buffer = audio.context && audio.music;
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
    var page = SnakeHost.start();
    page.problem(UTF8ToString(line));
  },

  web_end__deps: ['$SnakeHost'],
  web_end: function(code) {
    var page = SnakeHost.start();
    SnakeHost.closeMenu(true);
    SnakeHost.stopWave();
    SnakeHost.stopMusic();
    page.abort.abort();
    SnakeHost.log({what: 'end', code: code});
    page.end(code);
  },

  // ---- files ------------------------------------------------------------------------------------------
  web_file_open__deps: ['$SnakeHost'],
  web_file_open: function(name, kind, access, unclosedEnding) {
    var page = SnakeHost.start(), files = page.files;
    var file = SnakeHost.fileName(name);
    var writing = access !== SnakeHost.is.ReadExisting;
    // The player's file as the browser keeps it now: another tab may have written it since.
    if (kind === SnakeHost.is.FilePlayer) page.reread(file);
    var exists = files.has(file);
    // The game's own files are read-only; the others are made when the access asks.
    if (access === SnakeHost.is.ReadExisting && !exists) {
      SnakeHost.fileError = 'the page has no such file';
      return 0;
    }
    if (access !== SnakeHost.is.ReadExisting && kind === SnakeHost.is.FileGame) {
      SnakeHost.fileError = 'the game\'s own files cannot be written';
      return 0;
    }
    if (access === SnakeHost.is.CreateAlways || !exists) {
      files.set(file, new Uint8Array(0));
      if (kind === SnakeHost.is.FilePlayer) page.store(file);
    }
    // Saved before the program closes it, the file gets the program's ending for it.
    var ending = UTF8ToString(unclosedEnding);
    if (writing && ending) page.endings.set(file, ending);
    else if (writing) page.endings.delete(file);
    var handle = SnakeHost.nextHandle++;
    SnakeHost.handles[handle] = {name: file, kind: kind, writing: writing};
    return handle;
  },

  web_file_read__deps: ['$SnakeHost'],
  web_file_read: function(handle, offset, buffer, size) {
    var record = SnakeHost.handles[handle];
    var data = record && SnakeHost.page.files.get(record.name);
    if (!data) {
      SnakeHost.fileError = 'the file is gone';
      return -1;
    }
    var piece = data.subarray(Math.min(offset, data.length), Math.min(offset + size, data.length));
    HEAPU8.set(piece, buffer);
    return piece.length;
  },

  web_file_write__deps: ['$SnakeHost'],
  web_file_write: function(handle, offset, buffer, size) {
    var record = SnakeHost.handles[handle];
    var files = SnakeHost.page.files;
    var data = record && files.get(record.name);
    if (!data) {
      SnakeHost.fileError = 'the file is gone';
      return -1;
    }
    if (offset + size > data.length) {
      // A file that grows keeps spare room beyond its end for the next writes.
      if (data.byteOffset + offset + size <= data.buffer.byteLength) {
        data = new Uint8Array(data.buffer, data.byteOffset, offset + size);
      } else {
        var grown = new Uint8Array(Math.max(offset + size, 2 * data.length, 4096));
        grown.set(data);
        data = grown.subarray(0, offset + size);
      }
      files.set(record.name, data);
    }
    data.set(HEAPU8.subarray(buffer, buffer + size), offset);
    // The player's file is written through to the browser's storage at each change.
    if (record.kind === SnakeHost.is.FilePlayer) SnakeHost.page.store(record.name);
    return size;
  },

  web_file_close__deps: ['$SnakeHost'],
  web_file_close: function(handle) {
    var record = SnakeHost.handles[handle];
    if (record && record.writing) SnakeHost.page.endings.delete(record.name);
    delete SnakeHost.handles[handle];
  },

  web_file_error__deps: ['$SnakeHost'],
  web_file_error: function(text, size) {
    stringToUTF8(SnakeHost.fileError, text, size);
  },
});
