# Session files: a recorded session replays to the same trace, and leaves the player's score
# file as it was (a replay plays the recorded best scores); a file that cannot be read, is cut short, or that the game goes another way from, ends the
# replay with a line naming it and a non-zero code; a recording that cannot be written is
# said once and the game plays on.
source "$(dirname "$0")/common.bash" "$@"
GOLDEN="$SOURCE_DIR/tests/golden"

# The trace without what only the script asked for (its state lines) and without times.
events() {
  python3 - "$1" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["event"] in ("state", "tick"):
        continue
    e.pop("t")
    print(json.dumps(e, sort_keys=True))
PY
}

fresh_score() {
  rm -f res/snake.sna
  [ -f "$GOLDEN/$1.sna" ] && cp "$GOLDEN/$1.sna" res/snake.sna
  return 0
}

# record_and_replay NAME SCRIPT: records the script, replays the recording over a score file
# of the player's own, and compares the traces' events; the player's file stays as it was.
record_and_replay() {
  local name=$1 script=$2 rc
  fresh_score "$name"
  set +e
  "$HEADLESS" --record "$name.session" "$script" >recorded.jsonl 2>err.txt
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || fail "$name: recording ended with $rc: $(cat err.txt)"
  [ ! -s err.txt ] || fail "$name: the recording said: $(cat err.txt)"
  if [ -f "$GOLDEN/$name.jsonl" ]; then
    cmp -s recorded.jsonl "$GOLDEN/$name.jsonl" || fail "$name: recording changed the trace"
  fi
  # The player's own best of 163, other than any the recording read.
  printf '\0\0\0\0\0\0\0\0\243\0\0\0' >res/snake.sna
  cp res/snake.sna player.sna
  set +e
  "$HEADLESS" --replay "$name.session" >replayed.jsonl 2>err.txt
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || fail "$name: replay ended with $rc: $(cat err.txt)"
  diff <(events recorded.jsonl) <(events replayed.jsonl) >/dev/null ||
    fail "$name: the replay's trace differs: $(diff <(events recorded.jsonl) <(events replayed.jsonl) | head -5)"
  cmp -s player.sna res/snake.sna || fail "$name: the replay changed the player's score file"
}

for script in "$GOLDEN"/*.txt; do
  record_and_replay "$(basename "$script" .txt)" "$script"
done

# Every session a host records replays to the same events: whatever the game reads first
# (input before the first idle pass makes New Game's start, or no time at all, the first
# reading of the clock), and a session that ends while the game's message box is open.
odd_sessions=(
  'command 101\nwait 3000\n'
  'seed 7\ncommand 101\nkey down\nwait 2500\n'
  'key left\ncommand 204\ncommand 101\nwait 4000\n'
  'command 201\nwait 1500\n'
  'command 103\nwait 1500\n'
  'key escape\nwait 1500\n'
  'wait 10\ncommand 204\ncommand 101\nwait 2500\n'
)
for i in "${!odd_sessions[@]}"; do
  printf '%b' "${odd_sessions[$i]}" >"odd-$i.txt"
  record_and_replay "odd-$i" "odd-$i.txt"
done
# A name from the command line is the player's own, a backslash and all.
"$HEADLESS" --record 'odd\name.session' "$GOLDEN/demo.txt" >/dev/null 2>err.txt ||
  fail "a backslash in a session's name: $(cat err.txt)"
[ -f 'odd\name.session' ] && [ ! -e odd ] || fail "the session's name was changed: $(ls)"
"$HEADLESS" --replay 'odd\name.session' >/dev/null 2>err.txt || fail "its replay: $(cat err.txt)"
# Where the player has no score file, a replay makes none.
rm -f res/snake.sna
"$HEADLESS" --replay speeds.session >/dev/null 2>err.txt || fail "speeds: $(cat err.txt)"
[ ! -e res/snake.sna ] || fail "a replay made a score file"


# A session to break: the old-apple game, recorded once.
fresh_score old_apple_shedding
"$HEADLESS" --record good.session "$GOLDEN/old_apple_shedding.txt" >/dev/null
over=$(grep -n '^over ' good.session | head -1 | cut -d: -f1)
seed=$(grep -n '^seed ' good.session | head -1 | cut -d: -f1)
tick=$(grep -n '^tick ' good.session | sed -n 3p | cut -d: -f1)
idle=$(grep -n '^idle ' good.session | sed -n 40p | cut -d: -f1)
box=$(grep -n '^box ' good.session | head -1 | cut -d: -f1)
last=$(wc -l <good.session)
# A recording holds the checksum of what the player saw (plain play alone skips the hash).
sed -n "${over}p" good.session | grep -qE '^over [0-9]+ [0-9]+ [0-9]+ [1-9][0-9]* "' ||
  fail "the game's end holds no picture's checksum: $(sed -n "${over}p" good.session)"

# edit (a sed script, or "cut N" to keep the first N lines) | exit code | text in the message
cases=(
  "1s/.*/snake-session 3/|2|line 1"
  "5s/.*/frobnicate 3/|2|line 5"
  "7s/^idle .*/idle x 13/|2|line 7"
  "cut $((last - 1))|2|cut short"
  "cut $((over - 1))|2|cut short"
  "${over}s/^over [0-9]*/over 999/|3|line $over"
  "${over}s/^over \([0-9]* [0-9]* [0-9]*\) [0-9]*/over \\1 12345/|3|the player saw another picture"
  "${over}s/^over \([0-9]* [0-9]* [0-9]*\) [0-9]*/over \\1/|2|line $over: 'over' takes"
  "${seed}s/^seed .*/seed 12345/|3|the recording with"
  "${seed}d|3|line $seed"
  "${tick}s/^tick .*/tick 2147483647/|2|line $tick: a time change is at most a day"
  "${tick}s/^tick .*/tick 86400001/|2|line $tick: a time change is at most a day"
  "${tick}s/^tick .*/tick -86400001/|2|line $tick: a time change is at most a day"
  "${idle}s/^idle .*/idle 2147483647 13/|2|line $idle: a time change is at most a day"
  "${idle}s/^idle .*/idle 13 4294967295/|2|line $idle: a time change is at most a day"
  "${box}s/^box .*/box 86400001/|2|line $box: a message box stays open a day at most"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r edit code text <<<"$entry"
  if [[ $edit == cut* ]]; then
    head -n "${edit#cut }" good.session >bad.session
  else
    sed "$edit" good.session >bad.session
  fi
  fresh_score old_apple_shedding
  set +e
  # A gap that slipped through would hold the replay for its length: the timeout ends it.
  timeout 120 "$HEADLESS" --replay bad.session >out.jsonl 2>err.txt
  rc=$?
  set -e
  [ "$rc" -eq "$code" ] || fail "'$edit': exit code $rc, not $code: $(cat err.txt)"
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "'$edit': not one line: $(cat err.txt)"
  grep -q "bad.session" err.txt || fail "'$edit': the message does not name the file: $(cat err.txt)"
  grep -q "$text" err.txt || fail "'$edit': the message does not say '$text': $(cat err.txt)"
done
# A file of version 1, whose game ends carry no picture's checksum, still replays.
sed -e '1s/.*/snake-session 1/' -e 's/^over \([0-9]* [0-9]* [0-9]*\) [0-9]*/over \1/' good.session >v1.session
fresh_score old_apple_shedding
"$HEADLESS" --replay v1.session >out.jsonl 2>err.txt || fail "a session of version 1: $(cat err.txt)"
# A gap of a day, the longest a session holds, replays (a day on the clock shows the same
# minutes and seconds, so the game reports the same).
sed "${tick}s/^tick .*/tick 86400000/" good.session >day.session
fresh_score old_apple_shedding
"$HEADLESS" --replay day.session >out.jsonl 2>err.txt || fail "a gap of a day: $(cat err.txt)"

set +e
"$HEADLESS" --replay no-such.session >out.jsonl 2>err.txt
rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q "no-such.session" err.txt || fail "a missing session file: $rc $(cat err.txt)"

# A recording that cannot be written: said once, and the game plays on as it would have.
fresh_score maze
set +e
"$HEADLESS" --record "$WORK/no/such/folder/x.session" "$GOLDEN/maze.txt" >out.jsonl 2>err.txt
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "an unwritable recording ended the game with $rc"
[ "$(wc -l <err.txt)" -eq 1 ] && grep -q "x.session" err.txt ||
  fail "an unwritable recording: $(cat err.txt)"
cmp -s out.jsonl "$GOLDEN/maze.jsonl" || fail "an unwritable recording changed the game"
echo "sessions: every golden trace and ${#odd_sessions[@]} scripts recorded and replayed; ${#cases[@]} broken files refused"
