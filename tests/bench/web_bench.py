"""The web page's figures, not a pass/fail test: its transfer size, how fast it starts in
headless Chromium on 127.0.0.1 beside a floor page, the rate its meter shows, and the CPU its tab
takes halted and playing.

    /usr/bin/python3 tests/bench/web_bench.py [--site build/web/site] [--rounds 11] [--picture FILE]

Start is navigation to the start-up dialog drawn (the first frame after it is shown); "to the
board" is the dialog's button pressed to the board's first frame. The floor is a page that only
draws one canvas of the board's size, at load and, for the second figure, on a button's click.
Each round starts a fresh browser with an empty profile for each page, in a random order. CPU is
the tab's main thread (Chromium's TaskDuration) over 5 s of wall time.
"""
import argparse
import gzip
import json
import os
import random
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(os.path.dirname(HERE), "e2e_web"), os.path.dirname(HERE)]
import harness  # noqa: E402
from desktop.screen import wait_until  # noqa: E402
from desktop.sheets import DIGIT_HEIGHT, DIGIT_ROW, DIGIT_WIDTH, RATE_FIELD, Sheets  # noqa: E402

FLOOR = """<!doctype html><html><head><meta charset="utf-8"><title>floor</title></head><body>
<canvas id="c" width="512" height="471"></canvas><button id="b">draw</button><script>
function draw(mark) {
  const ctx = document.getElementById('c').getContext('2d', {alpha: false});
  ctx.fillStyle = '#1a3218'; ctx.fillRect(0, 0, 512, 471);
  requestAnimationFrame(() => performance.mark(mark));
}
draw('snake-dialog');
document.getElementById('b').addEventListener('click', () => {
  performance.mark('floor-click'); draw('snake-board');
});
</script></body></html>
"""

MARK = "const m = performance.getEntriesByName(arguments[0]); return m.length ? m[0].startTime : null;"


def transfer_sizes(site):
    """Bytes of each file the page loads, gzip-compressed at level 6 (a web server's usual)."""
    listed = json.load(open(os.path.join(site, "files.json")))
    page = ["index.html", "page.js", "style.css", "files.json", "snake.js", "snake.wasm"]
    sizes = {}
    for name in page + listed["game"] + [listed["music"]]:
        data = open(os.path.join(site, name), "rb").read()
        sizes[name] = (len(data), len(gzip.compress(data, 6)))
    return sizes, listed["music"]


def start_round(server, floor):
    """(navigation to dialog ms, button to board ms) for one fresh browser."""
    browser = harness.Browser()
    try:
        browser.open(server.url("floor.html" if floor else "index.html", "" if floor else "test"))
        dialog = wait_until(lambda: browser.run(MARK, "snake-dialog"), 30, "the dialog drawn")
        if floor:
            browser.click("#b")
            click = wait_until(lambda: browser.run(MARK, "floor-click"), 10, "the click")
        else:
            browser.click(".snake-dialog .snake-button")
            click = wait_until(lambda: [e["t"] for e in browser.log() if e["what"] == "dialog-command"],
                               10, "the click")[0]
        board = wait_until(lambda: browser.run(MARK, "snake-board"), 30, "the board drawn")
        return dialog, board - click
    finally:
        browser.close()


def rate_shown(browser, sheets):
    """The number in the strip's rate field, read digit by digit off the canvas."""
    shot = browser.canvas()
    digits = {sheets.digit(d).rgb: str(d) for d in range(10)}
    text = ""
    for n in range(RATE_FIELD[2] // DIGIT_WIDTH):
        glyph = shot.block(RATE_FIELD[0] + n * DIGIT_WIDTH, DIGIT_ROW, DIGIT_WIDTH, DIGIT_HEIGHT)
        text += digits.get(glyph, "")
    return int(text) if text else None


def tab_cpu(browser, seconds=5.0):
    """The share of one core the tab's main thread was busy over `seconds`."""
    def busy():
        metrics = browser.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {m["name"]: m["value"] for m in metrics}["TaskDuration"]
    browser.driver.execute_cdp_cmd("Performance.enable", {})
    start, begun = busy(), time.monotonic()
    time.sleep(seconds)  # the span measured
    return 100.0 * (busy() - start) / (time.monotonic() - begun)


def play_figures(server, sheets, picture):
    browser = harness.Browser(width=760, height=660)
    try:
        browser.open(server.url(query="test"))
        wait_until(lambda: browser.shown(".snake-dialog .snake-button"), 30, "the dialog")
        browser.click(".snake-dialog .snake-button")
        wait_until(lambda: browser.canvas(), 30, "the board")
        time.sleep(2.5)  # the rate meter's first full second
        rate_halted = rate_shown(browser, sheets)
        cpu_halted = tab_cpu(browser)
        browser.alt("g")
        browser.keys("n")
        browser.keys("ARROW_DOWN")
        time.sleep(1.5)
        cpu_playing = tab_cpu(browser, 4.0)  # the snake reaches the bottom after about 5.6 s
        rate_playing = rate_shown(browser, sheets)
        if picture:
            browser.keys("ARROW_RIGHT")
            time.sleep(0.4)
            browser.screenshot(picture)
        return rate_halted, rate_playing, cpu_halted, cpu_playing
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default="build/web/site")
    parser.add_argument("--source", default=".")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--picture", help="also write a screenshot of the page during play")
    args = parser.parse_args()
    sizes, music = transfer_sizes(args.site)
    total = sum(z for _, z in sizes.values())
    print("| file | bytes | gzip |\n|---|---|---|")
    for name, (raw, packed) in sizes.items():
        print("| %s | %d | %d |" % (name, raw, packed))
    print("\ntransfer (gzip): %.1f KiB with the music, %.1f KiB without it\n" % (
        total / 1024, (total - sizes[music][1]) / 1024))

    with tempfile.TemporaryDirectory() as floor_folder:
        with open(os.path.join(floor_folder, "floor.html"), "w") as f:
            f.write(FLOOR)
        game, floor = harness.Server(args.site), harness.Server(floor_folder)
        try:
            runs = {"page": [], "floor": []}
            for _ in range(args.rounds):
                order = ["page", "floor"]
                random.shuffle(order)
                for which in order:
                    runs[which].append(start_round(floor if which == "floor" else game,
                                                   which == "floor"))
            for which, results in runs.items():
                starts, boards = [r[0] for r in results], [r[1] for r in results]
                print("%s: navigation to dialog min/median/max %.0f / %.0f / %.0f ms; button to "
                      "board %.0f / %.0f / %.0f ms" % (
                          which, min(starts), statistics.median(starts), max(starts), min(boards),
                          statistics.median(boards), max(boards)))
            print("start against the floor (medians): %.2f; to the board: %.2f" % (
                statistics.median(r[0] for r in runs["page"]) /
                statistics.median(r[0] for r in runs["floor"]),
                statistics.median(r[1] for r in runs["page"]) /
                max(statistics.median(r[1] for r in runs["floor"]), 0.1)))
            figures = play_figures(game, Sheets(os.path.join(args.source, "res")), args.picture)
            print("rate shown: %s halted, %s playing; tab CPU %.1f %% halted, %.1f %% playing" %
                  figures)
        finally:
            game.close()
            floor.close()


if __name__ == "__main__":
    main()
