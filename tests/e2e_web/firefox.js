// The browser suite's way into Firefox: Debian's firefox-esr driven by puppeteer-core over
// WebDriver BiDi (no geckodriver), for harness.py's Firefox class, which starts this with
//
//     node firefox.js NODE_MODULES FIREFOX WIDTH HEIGHT
//
// and sends it one request a line, a JSON object with `op`; each answer is one line, {value}
// or {error}. The checks stay in Python, so every engine runs the same cases.
'use strict';
const path = require('path');
const readline = require('readline');

const [modules, executablePath, width, height] = process.argv.slice(2);
const puppeteer = require(path.join(modules, 'puppeteer-core'));

// WebDriver's key names, as Selenium's Keys spells them, to the DOM's.
const KEYS = {
  ARROW_UP: 'ArrowUp', ARROW_DOWN: 'ArrowDown', ARROW_LEFT: 'ArrowLeft',
  ARROW_RIGHT: 'ArrowRight', ESCAPE: 'Escape', ENTER: 'Enter', SPACE: ' ', F10: 'F10',
  ALT: 'Alt', CONTROL: 'Control', SHIFT: 'Shift',
};
const key = name => KEYS[name] || name;

async function main() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath,
    headless: true,
    defaultViewport: {width: Number(width), height: Number(height)},
  });
  // A tab of its own: the one Firefox opens with never has the focus, so keys reach the page but
  // do nothing of what they do for a player (Space and Enter press no button).
  const first = await browser.pages();
  const page = await browser.newPage();
  for (const other of first) await other.close();
  const console = [];
  page.on('console', message => console.push({
    level: message.type() === 'error' ? 'SEVERE' : message.type().toUpperCase(),
    message: message.text(),
  }));
  page.on('pageerror', error => console.push({level: 'SEVERE', message: String(error)}));

  const ops = {
    open: async r => { await page.goto(r.url, {waitUntil: 'load'}); },
    // A script as Selenium's execute_script takes it: a function body with `arguments`.
    run: async r => page.evaluate(
        `(function() { ${r.script}\n}).apply(null, ${JSON.stringify(r.args || [])})`),
    click: async r => { await page.click(r.css); },
    press: async r => { await page.keyboard.press(key(r.key)); },
    down: async r => { await page.keyboard.down(key(r.key)); },
    up: async r => { await page.keyboard.up(key(r.key)); },
    console: async () => console.splice(0),
    screenshot: async r => { await page.screenshot({path: r.path}); },
    size: async r => { await page.setViewport({width: r.width, height: r.height}); },
    // The browser's version and its process, which puppeteer starts in a process group of its
    // own: the harness ends that group should this driver die before it has closed the browser.
    started: async () => ({version: await browser.version(), pid: browser.process().pid}),
  };

  // The harness's end closes standard input: the browser is closed then too.
  const lines = readline.createInterface({input: process.stdin});
  for await (const line of lines) {
    const request = JSON.parse(line);
    if (request.op === 'close') break;
    let answer;
    try {
      const value = await ops[request.op](request);
      answer = {value: value === undefined ? null : value};
    } catch (error) {
      answer = {error: String(error && error.stack || error)};
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
  }
  await browser.close();
}

main().then(() => process.exit(0), error => {
  process.stderr.write(String(error && error.stack || error) + '\n');
  process.exit(1);
});
