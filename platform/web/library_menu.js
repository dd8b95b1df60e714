// The page's side of the web host: the menu bar, built from the game's template item by item, its
// drop-down menus, their keys and mouse, and the check marks the game sets. A chosen item's command
// is queued for the game as input from the menu (the host hands it over once the menu is off the
// screen). The dialect is library_window.js's.

mergeInto(LibraryManager.library, {
  $SnakeMenu__deps: ['$SnakeHost', '$SnakeIs', '$SnakeDialogs'],
  $SnakeMenu: {
    menu: null,  // {items, open: the top item whose popup is open or -1, highlight, bar}

    // "&New Game" as text and its mnemonic: "&&" is a plain "&".
    mnemonic: function(text) {
      const label = document.createDocumentFragment();
      let key = '', plain = '';
      for (let i = 0; i < text.length; i++) {
        const c = text[i];
        if (c === '&' && text[i + 1] === '&') {
          plain += '&';
          i++;
        } else if (c === '&' && i + 1 < text.length && !key) {
          label.append(plain);
          plain = '';
          key = text[++i];
          const u = document.createElement('u');
          u.textContent = key;
          label.append(u);
        } else if (c !== '&') {
          plain += c;
        }
      }
      label.append(plain);
      return {label: label, key: key.toLowerCase()};
    },

    open: function(top, byKeyboard) {
      const menu = SnakeMenu.menu;
      if (SnakeDialogs.box) return;
      SnakeMenu.close(true);
      const item = menu.items[top];
      if (!item || !item.popup) return;
      menu.open = top;
      item.button.classList.add('snake-open');
      item.popup.hidden = false;
      menu.highlight = -1;
      if (byKeyboard) SnakeMenu.moveHighlight(1);
      SnakeHost.log({what: 'menu', op: 'open', index: top});
    },
    // Taken down; unless quiet, the game waiting for input looks again, and finds the menu gone.
    close: function(quiet) {
      const menu = SnakeMenu.menu;
      if (!menu || menu.open < 0) return;
      const item = menu.items[menu.open];
      item.button.classList.remove('snake-open');
      item.popup.hidden = true;
      SnakeMenu.setHighlight(-1);
      menu.open = -1;
      if (!quiet) SnakeHost.wake();
    },
    // The items of the open popup that can be chosen, in template order.
    choices: function() {
      const menu = SnakeMenu.menu;
      return menu.items.filter(item => item.parent === menu.open &&
                               (item.kind === SnakeIs.ItemCommand || item.kind === SnakeIs.ItemInert));
    },
    setHighlight: function(index) {
      const menu = SnakeMenu.menu;
      if (menu.highlight >= 0) menu.items[menu.highlight].element.classList.remove('snake-hot');
      menu.highlight = index;
      if (index >= 0) menu.items[index].element.classList.add('snake-hot');
    },
    moveHighlight: function(step) {
      const choices = SnakeMenu.choices();
      if (!choices.length) return;
      let at = choices.findIndex(item => item.index === SnakeMenu.menu.highlight);
      at = at < 0 ? (step > 0 ? 0 : choices.length - 1) : (at + step + choices.length) % choices.length;
      SnakeMenu.setHighlight(choices[at].index);
    },
    choose: function(index) {
      const item = SnakeMenu.menu.items[index];
      SnakeMenu.close(true);
      SnakeHost.log({what: 'menu', op: 'choose', id: item.id});
      // Only the game sets a check mark: choosing an item sends its command, nothing more (the
      // About item's too, whose identifier is 0, as the desktop hosts send it).
      if (item.kind === SnakeIs.ItemCommand || item.kind === SnakeIs.ItemInert) {
        SnakeHost.push(SnakeIs.InputCommand, item.id, true);
      } else {
        SnakeHost.wake();
      }
    },
    tops: function() {
      return SnakeMenu.menu.items.filter(item => item.parent < 0);
    },
    // A key while a menu is open, or with Alt held: true when the menu took it.
    key: function(event) {
      const menu = SnakeMenu.menu;
      if (!menu) return false;
      if (menu.open >= 0) {
        event.preventDefault();
        SnakeMenu.keyWhileOpen(event);
        return true;
      }
      if (!event.altKey || event.key.length !== 1) return false;
      // With Alt held a letter belongs to the menu bar.
      const letter = event.key.toLowerCase();
      const top = SnakeMenu.tops().find(item => item.key === letter && item.popup);
      if (!top) return false;
      event.preventDefault();
      SnakeMenu.open(top.index, true);
      return true;
    },
    keyWhileOpen: function(event) {
      const menu = SnakeMenu.menu;
      const key = event.key;
      if (key === 'Escape' || key === 'Alt') {
        SnakeMenu.close(false);
      } else if (key === 'ArrowDown') {
        SnakeMenu.moveHighlight(1);
      } else if (key === 'ArrowUp') {
        SnakeMenu.moveHighlight(-1);
      } else if (key === 'ArrowLeft' || key === 'ArrowRight') {
        const tops = SnakeMenu.tops().filter(item => item.popup);
        const at = tops.findIndex(item => item.index === menu.open);
        const next = tops[(at + (key === 'ArrowRight' ? 1 : -1) + tops.length) % tops.length];
        SnakeMenu.open(next.index, true);
      } else if (key === 'Enter' || key === ' ') {
        if (menu.highlight >= 0) SnakeMenu.choose(menu.highlight);
      } else if (key.length === 1) {
        const letter = key.toLowerCase();
        const found = SnakeMenu.choices().find(item => item.key === letter);
        if (found) SnakeMenu.choose(found.index);
      }
    },
  },

  web_menu_item__deps: ['$SnakeMenu'],
  web_menu_item: function(index, parent, column, row, kind, id, label) {
    SnakeHost.start();
    if (!SnakeMenu.menu) SnakeMenu.menu = {items: [], open: -1, highlight: -1, bar: null};
    const text = SnakeMenu.mnemonic(UTF8ToString(label));
    SnakeMenu.menu.items[index] = {index: index, parent: parent, column: column, row: row,
                                   kind: kind, id: id, label: text.label, key: text.key};
  },

  web_menu_built__deps: ['$SnakeMenu'],
  web_menu_built: function() {
    const menu = SnakeMenu.menu;
    const bar = SnakeHost.element('div', 'snake-menubar');
    bar.setAttribute('role', 'menubar');
    menu.bar = bar;
    for (const item of menu.items) {
      if (item.parent < 0) {
        const button = SnakeHost.element('div', 'snake-menu-title', bar);
        button.setAttribute('role', 'menuitem');
        button.append(item.label);
        item.button = button;
        item.element = button;
        button.addEventListener('mousedown', event => {
          event.preventDefault();
          if (menu.open === item.index) SnakeMenu.close(false);
          else SnakeMenu.open(item.index, false);
        });
        button.addEventListener('mouseenter', () => {
          if (menu.open >= 0 && menu.open !== item.index) SnakeMenu.open(item.index, false);
        });
      } else {
        const owner = menu.items[item.parent];
        let column = owner.columns[item.column];
        if (!column) {
          column = owner.columns[item.column] = SnakeHost.element('div', 'snake-menu-column', owner.popup);
        }
        const separator = item.kind === SnakeIs.ItemSeparator;
        const element = SnakeHost.element('div', separator ? 'snake-menu-separator' : 'snake-menu-item', column);
        item.element = element;
        if (item.id) element.dataset.command = item.id;
        if (!separator) {
          element.setAttribute('role', 'menuitem');
          SnakeHost.element('span', 'snake-check', element);
          SnakeHost.element('span', 'snake-menu-label', element).append(item.label);
          element.addEventListener('mouseenter', () => SnakeMenu.setHighlight(item.index));
          element.addEventListener('mouseup', event => {
            event.preventDefault();
            SnakeMenu.choose(item.index);
          });
        }
      }
      if (item.kind === SnakeIs.ItemPopup) {
        item.popup = SnakeHost.element('div', 'snake-popup', item.parent < 0 ? item.button : null);
        item.popup.setAttribute('role', 'menu');
        item.popup.hidden = true;
        item.popup.addEventListener('mousedown', event => event.stopPropagation());
        item.columns = [];
      }
    }
    // A click anywhere else takes an open menu down.
    document.addEventListener('mousedown', event => {
      if (menu.open >= 0 && !bar.contains(event.target)) SnakeMenu.close(false);
    }, {capture: true, signal: SnakeHost.page.abort.signal});
  },

  web_menu_check__deps: ['$SnakeMenu'],
  web_menu_check: function(index, checked) {
    const item = SnakeMenu.menu.items[index];
    item.element.classList.toggle('snake-checked', !!checked);
    item.element.setAttribute('aria-checked', checked ? 'true' : 'false');
    SnakeHost.log({what: 'check', id: item.id, checked: !!checked});
  },

  web_menu_open__deps: ['$SnakeMenu'],
  web_menu_open: function() {
    return SnakeMenu.menu && SnakeMenu.menu.open >= 0 ? 1 : 0;
  },
});
