# State dumps before and after New Game: every GameState field in order, the random seed
# and the board; the tick count's start (with its wrap) and the seed command.
source "$(dirname "$0")/common.bash" "$@"

FIELDS='["paused","startTick","musicOn","endReason","speedLevel","halted","oldAppleOn","mazeOn",
  "score","bestScore","growth","shrink","dirX","dirY","tailX","tailY","headX","headY","minutes",
  "seconds","measuredRate","targetRate","randomSeed","board"]'

run 'wait 500\ndump state\ncommand 101\nwait 1000\ndump state\n'
[ "$RC" -eq 0 ] || fail "exit code $RC: $(cat err.txt)"
check "
import re
before, after = all_of('state')
for s in (before, after):
    assert list(s)[2:] == $FIELDS, list(s)
    assert re.fullmatch('[0-9a-f]{1792}', s['board']), s['board'][:40]
assert (before['t'], after['t']) == (500, 1500), (before['t'], after['t'])
# Before New Game: halted, the pause toggle set, the random source untouched.
assert before['halted'] == 1 and before['paused'] == 1, before
assert before['randomSeed'] == 1771201082, before['randomSeed']
assert before['targetRate'] == 75, before
# After it: running from the time of the command, the head moved right by one cell a tick.
cmd = [e for e in all_of('input') if e['kind'] == 'command'][0]
assert cmd['value'] == 101 and 500 <= cmd['t'] < 520, cmd
assert after['halted'] == 0 and after['paused'] == 0, after
assert after['startTick'] == cmd['t'], (after['startTick'], cmd)
assert after['dirX'] == 1 and after['dirY'] == 0, after
assert after['headX'] - before['headX'] in (4, 5), (before['headX'], after['headX'])
assert after['board'] != before['board']
assert after['seconds'] == 0 or after['seconds'] == 1, after
"

# The tick count starts at the clock set-up and wraps: New Game at about 100 ms after
# 4294967290 stores a start near 94.
run 'clock 4294967290\nwait 100\ncommand 101\nwait 50\ndump state\n'
check "
s = first('state')
assert 94 <= s['startTick'] < 94 + 20, s['startTick']
"

# seed N: the New Game that follows seeds the random source from N, whenever it comes.
state_of() { python3 -c 'import json,sys
s=[json.loads(l) for l in open("out.jsonl") if "\"state\"" in l][0]
print(s["randomSeed"], s["board"])'; }
run 'seed 12345\nwait 100\ncommand 101\nwait 10\ndump state\n'
a=$(state_of)
run 'wait 700\nseed 12345\ncommand 101\nwait 10\ndump state\n'
b=$(state_of)
run 'wait 100\nseed 54321\ncommand 101\nwait 10\ndump state\n'
c=$(state_of)
[ "$a" = "$b" ] || fail "the same seed gave different games"
[ "$a" != "$c" ] || fail "different seeds gave the same game"
# Without a seed the counter seeds it: the same start gives the same game, another
# counter value another one.
run 'counter 1000\nwait 100\ncommand 101\nwait 10\ndump state\n'
d=$(state_of)
run 'counter 1000\nwait 100\ncommand 101\nwait 10\ndump state\n'
e=$(state_of)
run 'counter 987654321\nwait 100\ncommand 101\nwait 10\ndump state\n'
f=$(state_of)
[ "$d" = "$e" ] || fail "two runs of the same script differ"
[ "$d" != "$f" ] || fail "the counter does not seed the game"
echo "new game: ok"
