# Picture dumps are taken at their own time, even while the program holds the thread: during
# the one-second wait after Music On the window shows the music overlay, the back buffer not.
source "$(dirname "$0")/common.bash" "$@"

# Pictures whose every pixel is distinct: the system sheet names its own coordinates.
python3 - <<'PY'
import struct
def bmp(name, width, height, pixel):
    row = (width * 3 + 3) & ~3
    out = bytearray(b"BM" + struct.pack("<IHHI", 54 + row * height, 0, 0, 54))
    out += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, row * height, 2835, 2835, 0, 0)
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            p = pixel(x, y)
            line += bytes((p & 255, (p >> 8) & 255, p >> 16))
        out += line + bytes(row - len(line))
    open(name, "wb").write(out)
bmp("res/sys.bmp", 518, 84, lambda x, y: (x << 8) | y)
bmp("res/snake.bmp", 256, 16, lambda x, y: 0x203040 * (x // 16 + 1) & 0xFFFFFF)
PY

run 'wait 100\ncommand 201\nwait 500\ndump window during.bmp\ndump backbuffer back.bmp\nwait 1000\ndump window after.bmp\n'
[ "$RC" -eq 0 ] || fail "exit code $RC: $(cat err.txt)"
python3 - <<'PY' || fail "the dumps do not show the overlay at its time"
import struct
def pixels(name):
    data = open(name, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    row = (width * 3 + 3) & ~3
    return {(x, height - 1 - y): (lambda o: data[o + 2] << 16 | data[o + 1] << 8 | data[o])(offset + y * row + 3 * x)
            for y in range(height) for x in range(width)}
during, back, after = pixels("during.bmp"), pixels("back.bmp"), pixels("after.bmp")
inside = lambda x, y: 208 <= x < 304 and 150 <= y < 208
# The overlay is the sheet's music piece at (0, 26), copied to (208, 150) of the window only.
for (x, y), p in during.items():
    if inside(x, y):
        assert p == (x - 208) << 8 | (y - 150 + 26), (x, y, hex(p))
        assert back[(x, y)] != p, (x, y)
# A second later the whole back buffer has been copied over it again.
assert all(after[(x, y)] == back[(x, y)] for (x, y) in after if inside(x, y))
PY
check "
music = [e for e in all_of('input') if e['value'] == 201][0]
overlay = first('overlay')
assert overlay['piece'] == 'music' and (overlay['x'], overlay['y']) == (208, 150), overlay
assert overlay['t'] == music['t'], (overlay, music)
"
echo "dumps: ok"
