// The page's side of the web host's files (files.cpp): every file is bytes the page holds, by the
// game's name with '/'. The game's own pictures and sounds are read-only; the player's files, the
// ones the host marks so, are read afresh from the browser's storage as they are opened and
// written through to it at each change (the page's reread and store); the files the player names
// are the page's alone. A file opened to be written carries the ending the page saves it with
// while the program has not closed it. The dialect is library_window.js's.

mergeInto(LibraryManager.library, {
  $SnakeFiles__deps: ['$SnakeHost', '$SnakeIs'],
  $SnakeFiles: {
    error: 'no error',  // why the last open, read or write failed
    handles: {},        // the open files by their handles: {name, kind, writing}
    nextHandle: 1,
  },

  web_file_open__deps: ['$SnakeFiles'],
  web_file_open: function(name, kind, access, unclosedEnding) {
    const page = SnakeHost.start(), files = page.files;
    const file = SnakeHost.fileName(name);
    const writing = access !== SnakeIs.AccessReadExisting;
    // The player's file as the browser keeps it now: another tab may have written it since.
    if (kind === SnakeIs.FilePlayer) page.reread(file);
    const exists = files.has(file);
    // The game's own files are read-only; the others are made when the access asks.
    if (!writing && !exists) {
      SnakeFiles.error = 'the page has no such file';
      return 0;
    }
    if (writing && kind === SnakeIs.FileGame) {
      SnakeFiles.error = 'the game\'s own files cannot be written';
      return 0;
    }
    if (access === SnakeIs.AccessCreateAlways || !exists) {
      files.set(file, new Uint8Array(0));
      if (kind === SnakeIs.FilePlayer) page.store(file);
    }
    // Saved before the program closes it, the file gets the program's ending for it.
    const ending = UTF8ToString(unclosedEnding);
    if (writing && ending) page.endings.set(file, ending);
    else if (writing) page.endings.delete(file);
    const handle = SnakeFiles.nextHandle++;
    SnakeFiles.handles[handle] = {name: file, kind: kind, writing: writing};
    return handle;
  },

  web_file_read__deps: ['$SnakeFiles'],
  web_file_read: function(handle, offset, buffer, size) {
    const record = SnakeFiles.handles[handle];
    const data = record && SnakeHost.page.files.get(record.name);
    if (!data) {
      SnakeFiles.error = 'the file is gone';
      return -1;
    }
    const piece = data.subarray(Math.min(offset, data.length), Math.min(offset + size, data.length));
    HEAPU8.set(piece, buffer);
    return piece.length;
  },

  web_file_write__deps: ['$SnakeFiles'],
  web_file_write: function(handle, offset, buffer, size) {
    const record = SnakeFiles.handles[handle];
    const files = SnakeHost.page.files;
    let data = record && files.get(record.name);
    if (!data) {
      SnakeFiles.error = 'the file is gone';
      return -1;
    }
    if (offset + size > data.length) {
      // A file that grows keeps spare room beyond its end for the next writes.
      if (data.byteOffset + offset + size <= data.buffer.byteLength) {
        data = new Uint8Array(data.buffer, data.byteOffset, offset + size);
      } else {
        const grown = new Uint8Array(Math.max(offset + size, 2 * data.length, 4096));
        grown.set(data);
        data = grown.subarray(0, offset + size);
      }
      files.set(record.name, data);
    }
    data.set(HEAPU8.subarray(buffer, buffer + size), offset);
    // The player's file is written through to the browser's storage at each change.
    if (record.kind === SnakeIs.FilePlayer) SnakeHost.page.store(record.name);
    return size;
  },

  web_file_close__deps: ['$SnakeFiles'],
  web_file_close: function(handle) {
    const record = SnakeFiles.handles[handle];
    if (record && record.writing) SnakeHost.page.endings.delete(record.name);
    delete SnakeFiles.handles[handle];
  },

  web_file_error__deps: ['$SnakeFiles'],
  web_file_error: function(text, size) {
    stringToUTF8(SnakeFiles.error, text, size);
  },
});
