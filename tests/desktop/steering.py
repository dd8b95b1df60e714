"""How the desktop suites steer the snake to an apple on a board read off the screen: towards the
target on free cells only, never back into the snake, so a game ends only when a case wants it."""
from desktop.sheets import BOARD_COLUMNS, BOARD_ROWS, EMPTY

APPLES = range(9, 14)  # the cell codes of the five kinds of apple
STEPS = {"Right": (1, 0), "Down": (0, 1), "Left": (-1, 0), "Up": (0, -1)}
BACK = {"Right": "Left", "Left": "Right", "Up": "Down", "Down": "Up"}


def free(cells, x, y):
    return 0 <= x < BOARD_COLUMNS and 0 <= y < BOARD_ROWS and (
        cells[y][x] == EMPTY or cells[y][x] in APPLES)


def next_turn(cells, head, heading, target):
    """The arrow ("Right", ...) that takes the head towards the target (None: round the board)
    and keeps it on free cells: going on needs two free cells ahead, since a key may reach the
    game a tick late."""
    x, y = head
    wanted = []
    if target is not None:
        if target[0] != x:
            wanted.append("Right" if target[0] > x else "Left")
        if target[1] != y:
            wanted.append("Down" if target[1] > y else "Up")
    for way in wanted + [heading] + list(STEPS):
        if way == BACK[heading]:
            continue  # the snake would bite itself
        dx, dy = STEPS[way]
        ahead = (x + dx, y + dy)
        if free(cells, *ahead) and (
                way != heading or ahead == target or free(cells, x + 2 * dx, y + 2 * dy)):
            return way
    return heading


def nearest_apple(cells, head):
    apples = [(x, y) for y in range(BOARD_ROWS) for x in range(BOARD_COLUMNS)
              if cells[y][x] in APPLES]
    return min(apples, key=lambda a: abs(a[0] - head[0]) + abs(a[1] - head[1]), default=None)
