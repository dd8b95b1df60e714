// The page's side of the web host: the start-up dialog built from the game's template, its
// pictures (decoded by the game, or a PNG image the page decodes), and the message box, modal over
// the whole page. The dialect is library_window.js's.

mergeInto(LibraryManager.library, {
  $SnakeDialogs__deps: ['$SnakeHost', '$SnakeIs', '$SnakeMenu'],
  $SnakeDialogs: {
    dialog: null,   // {frame, client}
    controls: [],   // the dialog's controls by their numbers, from 1
    images: [],     // the pictures by their numbers, from 1
    box: null,      // {cover, ok, closed}

    // A key while the message box or the dialog is up: true when it took it.
    key: function(event) {
      if (SnakeDialogs.box) {
        // The message box has the keyboard: its owner takes none of it.
        if (event.key === 'Enter' || event.key === 'Escape' || event.key === ' ') SnakeDialogs.box.ok.click();
        event.preventDefault();
        return true;
      }
      if (!SnakeDialogs.dialog) return false;
      // Escape is the cancel command, Enter the OK command (the button is not the default one);
      // Space clicks the focused button as the browser does.
      if (event.key === 'Escape' || event.key === 'Enter') {
        event.preventDefault();
        SnakeHost.log({what: 'dialog-key', key: event.key});
        SnakeHost.push(SnakeIs.InputDialogKey, event.key === 'Enter' ? 0 : 1, false);
      }
      return true;
    },

    // An image element from a URL, kept by its number; the program waits for its decoding.
    image: function(url) {
      return Asyncify.handleSleep(wakeUp => {
        const image = new Image();
        image.src = url;
        image.decode().then(() => {
          SnakeDialogs.images.push(image);
          wakeUp(SnakeDialogs.images.length);
        }, () => wakeUp(0));
      });
    },
  },

  // ---- the start-up dialog ---------------------------------------------------------------------------
  web_dialog_open__deps: ['$SnakeDialogs'],
  web_dialog_open: function(caption, width, height) {
    const page = SnakeHost.start();
    performance.mark('snake-dialog-open');
    const frame = SnakeHost.element('div', 'snake-dialog');
    frame.hidden = true;
    frame.setAttribute('role', 'dialog');
    SnakeHost.caption(frame, UTF8ToString(caption), null, false);
    const client = SnakeHost.element('div', 'snake-dialog-client', frame);
    client.style.width = `${width}px`;
    client.style.height = `${height}px`;
    SnakeDialogs.dialog = {frame: frame, client: client};
    SnakeDialogs.controls = [];
    page.desk.append(frame);
  },

  web_dialog_control__deps: ['$SnakeDialogs'],
  web_dialog_control: function(kind, x, y, width, height, id, text, edge) {
    const dialog = SnakeDialogs.dialog;
    const names = ['snake-button', 'snake-group', 'snake-text', 'snake-picture', 'snake-icon'];
    const button = kind === SnakeIs.ControlPushButton;
    const element = SnakeHost.element(button ? 'button' : 'div', names[kind], dialog.client);
    element.style.left = `${x}px`;
    element.style.top = `${y}px`;
    const label = UTF8ToString(text);
    if (button) {
      element.type = 'button';
      element.textContent = label;
      element.addEventListener('click', () => {
        SnakeHost.log({what: 'dialog-command', value: id});
        SnakeHost.push(SnakeIs.InputDialog, id, false);
      });
    } else if (kind === SnakeIs.ControlGroupBox) {
      SnakeHost.element('span', 'snake-group-title', element).textContent = label;
    } else if (kind === SnakeIs.ControlText) {
      element.textContent = label;
    }
    // A picture or an icon control without a size of its own takes its picture's.
    if (kind <= SnakeIs.ControlText || width > 0) element.style.width = `${width}px`;
    if (kind <= SnakeIs.ControlText || height > 0) element.style.height = `${height}px`;
    if (edge) element.classList.add('snake-sunken');
    SnakeDialogs.controls.push(element);
    return SnakeDialogs.controls.length;
  },

  web_dialog_show__deps: ['$SnakeDialogs'],
  web_dialog_show: function(focus) {
    SnakeDialogs.dialog.frame.hidden = false;
    SnakeHost.fit();
    if (focus > 0) SnakeDialogs.controls[focus - 1].focus({preventScroll: true});
    requestAnimationFrame(() => performance.mark('snake-dialog'));
    SnakeHost.log({what: 'dialog', op: 'show'});
  },

  web_dialog_image__deps: ['$SnakeDialogs'],
  web_dialog_image: function(control, image) {
    const element = SnakeDialogs.controls[control - 1], picture = SnakeDialogs.images[image - 1];
    if (!element || !picture) return;
    const shown = picture.cloneNode();
    shown.alt = '';
    element.replaceChildren(shown);
    // A control takes its picture's own size, and a picture control its edge's two pixels more.
    const edge = element.classList.contains('snake-sunken') ? 2 : 0;
    element.style.width = `${picture.naturalWidth + edge}px`;
    element.style.height = `${picture.naturalHeight + edge}px`;
  },

  web_dialog_close__deps: ['$SnakeDialogs'],
  web_dialog_close: function() {
    const dialog = SnakeDialogs.dialog;
    if (dialog) dialog.frame.remove();
    SnakeDialogs.dialog = null;
    SnakeDialogs.controls = [];
    SnakeHost.log({what: 'dialog', op: 'end'});
  },

  // The game decoded the picture: 0xAARRGGBB words, rows top to bottom.
  web_image_pixels__deps: ['$SnakeDialogs'],
  web_image_pixels: function(pixels, width, height) {
    SnakeHost.start();
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const data = context.createImageData(width, height);
    const words = HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height);
    for (let i = 0; i < words.length; ++i) {
      const word = words[i];
      data.data[4 * i] = (word >>> 16) & 255;
      data.data[4 * i + 1] = (word >>> 8) & 255;
      data.data[4 * i + 2] = word & 255;
      data.data[4 * i + 3] = word >>> 24;
    }
    context.putImageData(data, 0, 0);
    return SnakeDialogs.image(canvas.toDataURL('image/png'));
  },

  // A PNG image whose header the game has checked, decoded by the page.
  web_image_png__deps: ['$SnakeDialogs'],
  web_image_png: function(bytes, size) {
    SnakeHost.start();
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: 'image/png'});
    return SnakeDialogs.image(URL.createObjectURL(blob));
  },

  // ---- the message box -----------------------------------------------------------------------------
  web_box_open__deps: ['$SnakeDialogs'],
  web_box_open: function(text, title) {
    const page = SnakeHost.start();
    SnakeMenu.close(true);
    // Modal: a cover over the whole page takes the pointer, the box the keyboard.
    const cover = SnakeHost.element('div', 'snake-modal-cover', page.desk);
    const frame = SnakeHost.element('div', 'snake-box', cover);
    frame.setAttribute('role', 'alertdialog');
    SnakeHost.caption(frame, UTF8ToString(title), null, false);
    const body = SnakeHost.element('div', 'snake-box-body', frame);
    SnakeHost.element('div', 'snake-box-icon snake-icon-information', body).textContent = 'i';
    const message = SnakeHost.element('div', 'snake-box-text', body);
    message.textContent = UTF8ToString(text);
    const buttons = SnakeHost.element('div', 'snake-box-buttons', frame);
    const ok = SnakeHost.element('button', 'snake-button', buttons);
    ok.type = 'button';
    ok.textContent = 'OK';
    const box = {cover: cover, ok: ok, closed: false};
    ok.addEventListener('click', () => {
      box.closed = true;
      SnakeHost.wake();
    });
    SnakeDialogs.box = box;
    ok.focus({preventScroll: true});
    SnakeHost.log({what: 'box', op: 'open', title: UTF8ToString(title), text: message.textContent});
  },

  web_box_closed__deps: ['$SnakeDialogs'],
  web_box_closed: function() {
    return SnakeDialogs.box && SnakeDialogs.box.closed ? 1 : 0;
  },

  web_box_close__deps: ['$SnakeDialogs'],
  web_box_close: function() {
    if (SnakeDialogs.box) SnakeDialogs.box.cover.remove();
    SnakeDialogs.box = null;
    SnakeHost.log({what: 'box', op: 'close'});
  },
});
