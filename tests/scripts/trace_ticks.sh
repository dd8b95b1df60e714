# trace ticks: a tick line, with the state's fields, after every tick that got past the
# halted test, at the game timer's period; the tick that ends a game comes after its report.
source "$(dirname "$0")/common.bash" "$@"

run 'wait 1000\ndump state\n'
check "assert not all_of('tick'), 'tick lines without trace ticks'"

# boxdelay | speed command (none, medium, fast) | period
cases=('500||200' '2000|203|135' '0|204|67')
for entry in "${cases[@]}"; do
  IFS='|' read -r delay speed period <<<"$entry"
  speedline=${speed:+command $speed\\n}
  run "trace ticks\nboxdelay $delay\nwait 300\n${speedline}command 101\nwait 12000\ndump state\n"
  [ "$RC" -eq 0 ] || fail "exit code $RC: $(cat err.txt)"
  check "
ticks = all_of('tick')
state = first('state')
assert len(ticks) >= 10, len(ticks)
assert list(ticks[0])[2:] == list(state)[2:], (list(ticks[0]), list(state))
start = [e for e in all_of('input') if e['value'] == 101][0]['t']
assert all(t['t'] > start for t in ticks), 'a tick line before New Game'
# The snake runs right along the top row into the edge: one cell a tick, a tick a period
# (late by at most one idle pass of the main loop, never early).
box = first('messagebox')
running = [t for t in ticks if t['t'] < box['t']]
for n, (a, b) in enumerate(zip(running, running[1:])):
    assert b['headX'] == a['headX'] + 1, (a['headX'], b['headX'])
    assert $period - 14 <= b['t'] - a['t'] <= $period + 14, (n, a['t'], b['t'])
assert all(t['halted'] == 0 for t in running)
# The tick that ended the game comes after its report, once the box has been closed
# after the box delay, with the end reason cleared; no tick line while halted.
last = ticks[-1]
assert events.index(last) > events.index(box), 'ending tick before its report'
assert $delay <= last['t'] - box['t'] <= $delay + 1, (box['t'], last['t'])
assert last['halted'] == 1 and last['endReason'] == 0, last
assert len(ticks) == len(running) + 1
"
done
echo "trace ticks: ok"
