# Input that falls during a one-second busy wait or while the report's box is open is held
# and delivered in order afterwards; dumps still happen at their own time.
source "$(dirname "$0")/common.bash" "$@"

# Music on holds the thread for one second of busy wait.
run 'wait 100\ncommand 201\nwait 400\ndump state\ndump window during.bmp\ndump backbuffer back.bmp\nkey down\ncommand 205\nwait 2000\n'
[ "$RC" -eq 0 ] || fail "exit code $RC: $(cat err.txt)"
check "
music = [e for e in all_of('input') if e['value'] == 201][0]
assert first('state')['t'] == 500, first('state')
held = [e for e in all_of('input') if e['t'] > music['t']]
assert [(e['kind'], e['value']) for e in held] == [('key', 40), ('command', 205)], held
assert all(e['t'] >= music['t'] + 1000 for e in held), (music, held)
"
python3 - <<'PY' || fail "the dumps are not 518 x 474 24-bit pictures"
import struct
for name in ("during.bmp", "back.bmp"):
    data = open(name, "rb").read()
    assert data[:2] == b"BM", name
    offset, = struct.unpack_from("<I", data, 10)
    width, height, planes, bits = struct.unpack_from("<iiHH", data, 18)
    assert (width, height, planes, bits) == (518, 474, 1, 24), (name, width, height, bits)
    row = (518 * 3 + 3) & ~3
    assert len(data) == offset + row * 474, (name, len(data))
PY

# A game that runs into the edge opens the report; the box stays open for the box delay.
run 'boxdelay 3000\nwait 100\ncommand 101\nwait 6500\ndump state\nkey down\nkey up\ncommand 102\nwait 5000\n'
[ "$RC" -eq 0 ] || fail "exit code $RC: $(cat err.txt)"
check "
box = first('messagebox')
assert box['title'] == ' Wemblor Snake' and box['type'] == 64, box
assert box['text'].startswith('< Snake outside >  Score:'), box
assert box['t'] < 6600, box
state = first('state')
assert state['t'] == 6600 and state['halted'] == 1, state
held = [e for e in all_of('input') if e['t'] > box['t']]
assert [e['value'] for e in held] == [40, 38, 102], held
assert all(e['t'] >= box['t'] + 3000 for e in held), (box, held)
"
echo "held input: ok"
