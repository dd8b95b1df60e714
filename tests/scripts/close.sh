# Closing by Escape or by Exit: the thank-you sound plays for one second of busy wait, then
# the program ends itself with exit code 0; a script that ends first ends the run at its end.
source "$(dirname "$0")/common.bash" "$@"

# input | value | kind
cases=('key escape|27|key' 'command 103|103|command')
for entry in "${cases[@]}"; do
  IFS='|' read -r input value kind <<<"$entry"
  for game in '' 'command 101\nwait 700\n'; do
    run "wait 200\n${game}${input}\nwait 1500\nkey left\nwait 5000\n"
    [ "$RC" -eq 0 ] || fail "exit code $RC after $input: $(cat err.txt)"
    check "
closing = [e for e in all_of('input') if e['value'] == $value][0]
assert closing['kind'] == '$kind', closing
thanks = [e for e in all_of('sound') if e.get('file') == 'sound\\\\tankyou.wav']
assert len(thanks) == 1 and thanks[0]['t'] == closing['t'], thanks
kills = [e for e in all_of('timer') if e['op'] == 'kill']
assert len(kills) == 1 and kills[0]['id'] == 200 and kills[0]['t'] == closing['t'], kills
end = events[-1]
assert end['event'] == 'exit' and end['code'] == 0, end
assert len(all_of('exit')) == 1
# The one-second thank-you: the program ends itself after it, before the script's end.
assert closing['t'] + 1000 <= end['t'] < closing['t'] + 1100, (closing['t'], end['t'])
stops = [e for e in all_of('sound') if e['op'] == 'stop']
assert stops[-1]['t'] >= closing['t'] + 1000, stops
# Input after the close is never delivered.
assert [e for e in all_of('input') if e['t'] > closing['t']] == []
"
  done
done

# The script ends during the thank-you wait: the run ends there with code 0.
run 'wait 200\nkey escape\nwait 400\n'
[ "$RC" -eq 0 ] || fail "exit code $RC"
check "
end = events[-1]
assert end['event'] == 'exit' and end['code'] == 0 and end['t'] == 600, end
"
echo "close: ok"
