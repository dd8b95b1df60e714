# Ten minutes of game time in virtual time: forty games of fifteen seconds, each steered
# down and right until it runs off the board, then reported. Prints how long the run took.
source "$(dirname "$0")/common.bash" "$@"

{
  echo 'trace ticks'
  for i in $(seq 1 40); do
    echo 'command 101'
    echo 'wait 3000'
    echo 'key down'
    echo 'wait 4000'
    echo 'key right'
    echo 'wait 8000'
  done
  echo 'dump state'
} >long.txt
start=$(date +%s%N)
"$HEADLESS" long.txt >out.jsonl 2>err.txt || fail "exit code $?: $(cat err.txt)"
took=$(( ($(date +%s%N) - start) / 1000000 ))
check "
state = first('state')
assert state['t'] == 600000, state['t']
assert events[-1] == {'t': 600000, 'event': 'exit', 'code': 0}, events[-1]
assert len(all_of('messagebox')) == 40, len(all_of('messagebox'))
assert len(all_of('tick')) > 1500, len(all_of('tick'))
print('long run: %d lines, %d ticks traced' % (len(events), len(all_of('tick'))))
"
echo "long run: 10 minutes of game time took ${took} ms"
