"""The menu bar and the drop-down menus of the game, on either host, read off their pictures:
where each bar item lies, and which items of a drop-down menu show a check mark.

Nothing here knows a host's menu metrics. A menu is read from its ink (every pixel not of its
ground colour): separators, and the edge GTK draws along the bottom of its menu bar, are long
runs of ink in a row, columns lie far apart, the items of a column are its lines of ink in
order, and a check mark is a small piece of ink left of an item's text, narrower than any word
of the menu.
"""
from collections import Counter

from desktop.screen import Failure

NOTICE = "Snake: eat the apples, keep off the walls and your own tail"
# The items of each drop-down menu, column by column, in the order of the menu template. The
# empty item that starts a column is drawn as a separator's line and is no item here.
MENUS = {
    "Game": [["New Game", "Pause On/Off"], ["Exit"]],
    "Option": [["Music On/Off"], ["Speed Slow", "Speed Medium", "Speed Fast"],
               ["Old apple", "Maze"]],
    "About": [[NOTICE]],
}
MENU_BAR = ["Game", "Option", "About"]

FRAME = 3           # the drop-down menu's frame, left out
SEPARATOR_RUN = 30  # a run of ink in a row at least this long is a separator's line
COLUMN_GAP = 15     # columns lie further apart than a check mark from its text
LINE_GAP = 3        # items lie further apart than an underline from its letters
WORD_GAP = 4        # the words of an item, and its check mark, lie further apart than letters
MARK_WIDTH = 12     # a check mark is narrower than any word of an item
BAR_ITEM_GAP = 8    # the items of the menu bar lie further apart than the letters of a word


def runs(flags, gap):
    """(start, end) of the runs of true values, runs less than `gap` apart joined."""
    out = []
    for i, flag in enumerate(flags):
        if not flag:
            continue
        if out and i - out[-1][1] < gap:
            out[-1][1] = i + 1
        else:
            out.append([i, i + 1])
    return [tuple(r) for r in out]


def ink(picture, margin=0):
    """Rows of booleans: the pixels, `margin` in from the edges, that differ from the picture's
    commonest colour."""
    colours = Counter(picture.rgb[i:i + 3] for i in range(0, len(picture.rgb), 3))
    ground = colours.most_common(1)[0][0]
    rows = []
    for y in range(margin, picture.height - margin):
        row = picture.rgb[3 * picture.width * y:3 * picture.width * (y + 1)]
        rows.append([row[3 * x:3 * x + 3] != ground for x in range(margin, picture.width - margin)])
    return rows


def without_lines(marks):
    """The ink less its long runs in a row: a separator's line, the edge of a menu bar."""
    for row in marks:
        for a, b in runs(row, 1):
            if b - a >= SEPARATOR_RUN:
                row[a:b] = [False] * (b - a)
    return marks


def ink_columns(marks, gap):
    """(start, end) of the runs of columns that hold ink, runs less than `gap` apart joined."""
    width = len(marks[0]) if marks else 0
    return runs([any(row[x] for row in marks) for x in range(width)], gap)


def bar_words(bar):
    """(start, end) of each item's ink in a picture of the menu bar, left to right."""
    return ink_columns(without_lines(ink(bar)), BAR_ITEM_GAP)


def bar_items(bar):
    """The x centre of each item in a picture of the menu bar, left to right."""
    return [(a + b) // 2 for a, b in bar_words(bar)]


def text_width(picture):
    """How wide the ink of a drop-down menu is, from its first column to its last."""
    found = ink_columns(without_lines(ink(picture, FRAME)), 1)
    return found[-1][1] - found[0][0] if found else 0


def check_marks(picture, columns):
    """{item: whether it shows a check mark} for a picture of a drop-down menu whose items are
    `columns` (one of MENUS). Raises Failure when the picture does not have that layout, as
    while the menu is still being drawn."""
    marks = without_lines(ink(picture, FRAME))
    height = len(marks)
    found = ink_columns(marks, COLUMN_GAP)
    if len(found) != len(columns):
        raise Failure("%d columns of items, not %d" % (len(found), len(columns)))
    shown = {}
    for (left, right), items in zip(found, columns):
        lines = runs([any(marks[y][left:right]) for y in range(height)], LINE_GAP)
        if len(lines) != len(items):
            raise Failure("%d lines in the column of %r" % (len(lines), items))
        starts = set()
        for (top, bottom), item in zip(lines, items):
            pieces = runs([any(marks[y][x] for y in range(top, bottom))
                           for x in range(left, right)], WORD_GAP)
            first = pieces[0]
            shown[item] = len(pieces) > 1 and first[1] - first[0] <= MARK_WIDTH
            starts.add(pieces[1][0] if shown[item] else first[0])
        # Every text of a column starts at one place, with a check mark or without.
        if len(starts) != 1:
            raise Failure("the texts of %r start at %r" % (items, sorted(starts)))
    return shown
