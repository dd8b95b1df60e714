// The page around the game: it loads the game's files and the sounds, keeps the player's files
// (the ones the host marks so: the best score) in the browser's storage, starts a run of the
// program (recording it, or replaying a session from ?replay=URL or a dropped file), saves the
// session recorded, and says when the game has ended. What it knows of the game's files and
// words it has from the program. With ?test it keeps a log of what the host did for the browser
// tests (window.snakeTest). The host's own side, which each run builds on the page, is
// platform/web/library_*.js.
'use strict';

(function() {
  const params = new URLSearchParams(location.search);
  const test = params.has('test');
  const desk = document.getElementById('desk');
  const pad = document.getElementById('pad');  // the arrows and Pause a touch screen shows
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const ended = document.getElementById('ended');
  const RECORDING = 'snake.session';
  const REPLAY = 'replay.session';
  const STORED = 'snake:';  // the prefix of the player's files in the browser's storage

  const files = new Map();  // the game's names, with '/', to their bytes
  const endings = new Map();  // a file the program writes and has not closed, to its ending
  const log = [];
  let run = null;           // the running program's page record
  let wasm = null;          // the compiled program, made once for every run

  // ---- what the player should read -------------------------------------------------------------
  // Mended: notices piled up over the game's window and took its clicks; now one at a time, above
  // the desk the windows are centred in, dismissible, and gone when the player starts a new run.
  const notes = [];  // every line said, for the tests
  function say(line) {
    notes.push(line);
    noticeText.textContent = line;
    notice.hidden = false;
  }
  function unsay() {
    notice.hidden = true;
    noticeText.textContent = '';
  }

  // Mended: a file's name or address with a newline split its notice in two. Control characters
  // are written as escapes and a lone surrogate, which is no text, as \uXXXX; the rest as it is.
  const NAMED_ESCAPES = {'\n': '\\n', '\r': '\\r', '\t': '\\t'};
  function oneLine(name) {
    return String(name).replace(
      /[\x00-\x1f\x7f]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g,
      c => NAMED_ESCAPES[c] || (c < '\x80' ? '\\x' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')
                                           : '\\u' + c.charCodeAt(0).toString(16).toUpperCase()));
  }

  // ---- the player's files in the browser's storage --------------------------------------------
  let storageRefused = false;
  function refuseStorage(error) {
    if (storageRefused) return;
    storageRefused = true;
    console.warn('Snake: this browser refuses to keep the best score (' + error + '); the game ' +
                 'plays on and keeps it until the page is left.');
  }
  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  function store(name) {
    try {
      localStorage.setItem(STORED + name, toBase64(files.get(name)));
    } catch (error) {
      refuseStorage(error.name || error);
    }
  }
  // The player's files are the ones the host marks so (the best score), by the names it gives.
  // Mended: a second tab's best score was lost, as each page read the storage only once, at its
  // load: the game's end re-reads the best and never lowers it, so the page reads the player's
  // file from the storage each time the game opens it. Once storage is refused the page's own
  // copy is ahead of it, and kept.
  function readStored(name) {
    if (storageRefused) return;
    let text;
    try {
      text = localStorage.getItem(STORED + name);
    } catch (error) {
      refuseStorage(error.name || error);
      return;
    }
    if (text === null) {
      files.delete(name);
      return;
    }
    try {
      files.set(name, Uint8Array.from(atob(text), c => c.charCodeAt(0)));
    } catch (error) {
      // A value that is not one the page wrote is no file: the game goes on as without one.
      files.delete(name);
      console.warn('Snake: the stored ' + name + ' is not readable and is dropped (' +
                   (error.name || error) + ').');
      try {
        localStorage.removeItem(STORED + name);
      } catch (ignored) {}
    }
  }

  // ---- sound: one graph for every run, started by the player's first key or click -------------
  // Made at the first gesture, as browsers ask (and off the way to the first frame: making an
  // audio context opens the audio output, tens of milliseconds); the sounds are decoded then.
  const audio = {context: null, buffers: new Map(), music: null, waves: null, tune: null};
  let musicBytes = null;
  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || audio.context) return;
    audio.context = new Context();
    // The waves and the music at their own levels: the music's loudest sample near -17 dBFS
    // and a wave's at -6 dBFS at most add up below full scale, so nothing clips.
    audio.waves = audio.context.createGain();
    audio.tune = audio.context.createGain();
    audio.waves.connect(audio.context.destination);
    audio.tune.connect(audio.context.destination);
    for (const name of files.keys()) decodeWave(name);
    if (musicBytes) decodeMusic();
  }
  // A wave is decoded once audio has started and its file is here, whichever comes last.
  function decodeWave(name) {
    if (!audio.context || !name.endsWith('.wav')) return;
    decode(name, files.get(name)).then(buffer => buffer && audio.buffers.set(name, buffer));
  }
  function decodeMusic() {
    decode('music', musicBytes).then(buffer => { audio.music = buffer; });
  }
  // A page the player has once touched may start audio from then on: the audio comes a moment
  // after the gesture, so the gesture's own work (the dialog's button) is not held up by it.
  function resumeAudio() {
    setTimeout(() => {
      startAudio();
      if (audio.context && audio.context.state !== 'running') audio.context.resume();
    }, 50);
  }
  for (const kind of ['pointerdown', 'keydown']) window.addEventListener(kind, resumeAudio, true);
  async function decode(name, bytes) {
    if (!audio.context) return null;
    try {
      return await audio.context.decodeAudioData(bytes.slice().buffer);
    } catch (error) {
      return null;  // an unplayable sound is silent, as on the desktop
    }
  }

  // ---- loading -----------------------------------------------------------------------------------
  async function fetchBytes(path) {
    const response = await fetch(path);
    if (!response.ok) throw new Error(oneLine(path) + ' (' + response.status + ' ' + response.statusText + ')');
    return new Uint8Array(await response.arrayBuffer());
  }

  async function loadGame() {
    let manifest;
    try {
      manifest = JSON.parse(new TextDecoder().decode(await fetchBytes('files.json')));
    } catch (error) {
      say('The page cannot list the game\'s files: ' + error.message);
      manifest = {game: [], music: null};
    }
    const missing = [];
    await Promise.all(manifest.game.map(async path => {
      try {
        files.set(path, await fetchBytes(path));
        decodeWave(path);
      } catch (error) {
        missing.push(error.message);
      }
    }));
    if (missing.length) {
      say('Missing from the page: ' + missing.sort().join(', ') + '. The game goes on without ' +
          (missing.length === 1 ? 'it' : 'them') + ', as it does on the desktop.');
    }
    if (manifest.music) {
      // The music is the largest file and comes last: the game starts without waiting for it.
      fetchBytes(manifest.music).then(bytes => {
        musicBytes = bytes;
        if (audio.context) decodeMusic();
      }, error => say('The music cannot be played: ' + error.message));
    }
  }

  // ---- sessions ------------------------------------------------------------------------------------
  // A session is read through whole by a run of the program of its own, by the game's own reader
  // as its replay reads it, before the game under way is let go: the problem with the file, in
  // the reader's words (its line and what is wrong there), or null when it replays (a file cut
  // short replays up to its cut).
  function checkSession(bytes) {
    return new Promise(resolve => {
      const said = [];
      const page = {
        desk: desk, files: new Map([[REPLAY, bytes]]), endings: new Map(), audio: audio,
        test: false, log: [],
        dead: false, ended: false, abort: new AbortController(), canvas: null, stopAudio: null,
        store: () => {}, reread: () => {},
        problem: line => said.push(line),
        end: code => {
          page.ended = true;
          resolve(code === 0 ? null : said.join(' ') || 'the game\'s reader ended with ' + code);
        },
      };
      runProgram(['--check', REPLAY], page);
    });
  }

  // A session that cannot be replayed is said; with no run yet (at the page's load) the game then
  // starts as without it, else the run under way goes on.
  function refuse(from, problem) {
    say('This session cannot be replayed (' + from + '): ' + problem + '. ' +
        (started ? 'Nothing was played.' : 'The game starts without it.'));
    if (!started) startPlaying();
  }

  let replaysAsked = 0;  // the latest file asked for is the one replayed
  async function replayBytes(bytes, from, asked = ++replaysAsked) {
    const problem = await checkSession(bytes);
    if (asked !== replaysAsked) return;
    if (problem) {
      refuse(from, problem);
      return;
    }
    files.set(REPLAY, bytes);
    start(['--replay', REPLAY]);
  }

  // A session is read whole: one larger than any session of hours of play (some 3 MB an hour) is
  // refused before it is read, or, where its size is not known before, as soon as it is more.
  const LARGEST_SESSION = 64 * 1024 * 1024;
  function tooLarge(size) {
    return 'it is ' + (size ? Math.ceil(size / 1048576) + ' MB, ' : '') + 'more than the ' +
           LARGEST_SESSION / 1048576 + ' MB a session file holds';
  }
  async function replayFile(file) {
    const asked = ++replaysAsked;
    if (file.size > LARGEST_SESSION) {
      refuse(oneLine(file.name), tooLarge(file.size));
      return;
    }
    await replayBytes(new Uint8Array(await file.arrayBuffer()), oneLine(file.name), asked);
  }

  // Mended: a ?replay= address was read whole whatever its size (400 MB took the page to 711 MiB)
  // and, when it failed, left the page with no game. It is held to a session file's limit, by the
  // length the server gives before the body and by what has come while it is read; whatever fails,
  // the game starts as without it.
  async function replayAddress(address) {
    const asked = ++replaysAsked;
    const from = oneLine(address);
    let bytes;
    try {
      bytes = await fetchSession(address);
    } catch (error) {
      if (asked === replaysAsked) refuse(from, error.message);
      return;
    }
    await replayBytes(bytes, from, asked);
  }
  async function fetchSession(address) {
    let response;
    try {
      response = await fetch(address);
    } catch (error) {
      throw new Error('it cannot be fetched (' + (error.message || error) + ')');
    }
    if (!response.ok) {
      if (response.body) response.body.cancel().catch(() => {});
      throw new Error('the server answers ' + response.status + ' ' + response.statusText);
    }
    const length = Number(response.headers.get('Content-Length'));
    if (length > LARGEST_SESSION) {
      response.body.cancel().catch(() => {});
      throw new Error(tooLarge(length));
    }
    if (!response.body) return new Uint8Array(0);
    const reader = response.body.getReader();
    const pieces = [];
    let size = 0;
    for (;;) {
      let piece;
      try {
        piece = await reader.read();
      } catch (error) {
        throw new Error('it was cut off while read (' + (error.message || error) + ')');
      }
      if (piece.done) break;
      size += piece.value.length;
      if (size > LARGEST_SESSION) {
        reader.cancel().catch(() => {});
        throw new Error(tooLarge(0));
      }
      pieces.push(piece.value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes;
  }

  function saveSession() {
    const bytes = files.get(RECORDING);
    if (!bytes || !bytes.length) {
      say('Nothing is recorded yet: the session is written as each game ends.');
      return;
    }
    // A session still being played is saved up to where the game last wrote it down, with the
    // last line the program gives it; one whose run has ended has its last line already.
    const blob = new Blob([bytes, endings.get(RECORDING) || ''], {type: 'text/plain'});
    if (test) blob.text().then(text => { window.snakeTest.saved = text; });
    const link = document.createElement('a');
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, '').replace('T', '-');
    link.href = URL.createObjectURL(blob);
    link.download = 'snake-' + stamp + '.session';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // ---- runs of the program -------------------------------------------------------------------------
  function halt() {
    if (!run) return;
    run.dead = true;
    run.abort.abort();
    if (run.stopAudio) run.stopAudio();
    run = null;
  }

  // A run the player starts (Play again, a replay) leaves the notice said before it behind; the
  // first run, at the page's load, shows what the load found.
  let started = false;
  function start(args) {
    halt();
    desk.replaceChildren();
    ended.hidden = true;
    if (started) unsay();
    started = true;
    const page = {
      desk: desk, pad: pad, files: files, endings: endings, audio: audio, test: test, log: log,
      dead: false, ended: false,
      abort: new AbortController(), canvas: null, stopAudio: null,
      store: store, reread: readStored,
      problem: line => {
        console.warn(line);
        say(line);
      },
      end: code => {
        page.ended = true;
        ended.hidden = false;
        document.getElementById('again').focus({preventScroll: true});
        if (test) window.snakeTest.exitCode = code;
      },
    };
    run = page;
    if (test) window.snakeTest.page = page;
    performance.mark('snake-start');
    runProgram(args, page);
  }

  // A run of the program, from the module compiled once, with its page record.
  function runProgram(args, page) {
    createSnake({
      arguments: args,
      snakePage: page,
      print: line => console.log(line),
      printErr: line => console.warn(line),
      instantiateWasm: (imports, receive) => {
        wasm.then(module => WebAssembly.instantiate(module, imports))
          .then(instance => receive(instance), error => say('The game cannot start: ' + error));
        return {};
      },
    });
  }

  function startPlaying() {
    start(['--record', RECORDING]);
  }

  // ---- the page's own controls -----------------------------------------------------------------------
  document.getElementById('again').addEventListener('click', startPlaying);
  document.getElementById('notice-close').addEventListener('click', event => {
    event.currentTarget.blur();
    unsay();
  });
  // The page's own controls give the keyboard back to the game once used.
  document.getElementById('save').addEventListener('click', event => {
    event.currentTarget.blur();
    saveSession();
  });
  document.getElementById('replay-file').addEventListener('change', event => {
    const file = event.target.files[0];
    event.target.value = '';
    event.target.blur();
    if (file) replayFile(file);
  });
  // Ctrl+S, a key outside the game's own, saves the session too (not the page).
  document.addEventListener('keydown', event => {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 's') {
      event.preventDefault();
      saveSession();
    }
  });
  document.addEventListener('dragover', event => event.preventDefault());
  document.addEventListener('drop', event => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) replayFile(file);
  });

  if (test) {
    window.snakeTest = {
      log: log,
      exitCode: null,
      page: null,
      saved: null,
      notes: notes,
      // The canvas's pixels as RGB, base64: what the client area shows.
      canvas: () => {
        const canvas = window.snakeTest.page && window.snakeTest.page.canvas;
        if (!canvas) return null;
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const rgb = new Uint8Array(data.length / 4 * 3);
        for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
          rgb[j] = data[i];
          rgb[j + 1] = data[i + 1];
          rgb[j + 2] = data[i + 2];
        }
        return {width: canvas.width, height: canvas.height, rgb: toBase64(rgb)};
      },
      file: name => {
        const bytes = files.get(name);
        return bytes ? new TextDecoder().decode(bytes) : null;
      },
      audioState: () => audio.context ? audio.context.state : 'none',
      musicReady: () => !!audio.music,
    };
  }

  // Uncaught faults are the page's own: said in the page, as well as in the console.
  window.addEventListener('error', event => say('The page met a fault: ' + event.message));
  window.addEventListener('unhandledrejection', event => say('The page met a fault: ' + event.reason));

  wasm = WebAssembly.compileStreaming ?
    WebAssembly.compileStreaming(fetch('snake.wasm')).catch(() => fetchBytes('snake.wasm').then(b => WebAssembly.compile(b))) :
    fetchBytes('snake.wasm').then(bytes => WebAssembly.compile(bytes));
  wasm.catch(error => say('The game cannot be loaded: ' + error.message));
  loadGame().then(() => {
    const replay = params.get('replay');
    if (replay) replayAddress(replay);
    else startPlaying();
  });
})();
