# A malformed script ends the run with exit code 2 and names the line on standard error;
# nothing of the game runs. Comments, blank lines, tabs and CR-LF endings are accepted.
source "$(dirname "$0")/common.bash" "$@"

# script text | line named
cases=(
  'frobnicate|1'
  'wait 10\nwait x|2'
  'wait -5|1'
  'wait 10 20|1'
  'wait|1'
  'wait 4294967296|1'
  '# a comment\n\nkey sideways|3'
  'key 256|1'
  'key|1'
  'command 65536|1'
  'command 1 2|1'
  'seed 4294967296|1'
  'seed 0x10|1'
  'screen 800|1'
  'screen 800 600 32|1'
  'counter 18446744073709551616|1'
  'trace everything|1'
  'trace|1'
  'dump picture x.bmp|1'
  'dump window|1'
  'dump state now|1'
  'wait 10\nscreen 800 600|2'
  'wait 0\nclock 5|2'
  'key left\nwait 1\nboxdelay 10|3'
  'wait 1\nwait 1\n\n\ntrace ticks|5'
  'wait 1\ncounter 1|2'
  'wait 1 # fine\nWAIT 1|2'
)
for entry in "${cases[@]}"; do
  script=${entry%|*}
  line=${entry##*|}
  run "$script"
  [ "$RC" -eq 2 ] || fail "exit code $RC, not 2, for: $script"
  grep -q "line $line\b" err.txt || fail "message does not name line $line for: $script: $(cat err.txt)"
  [ ! -s out.jsonl ] || fail "the game ran for the bad script: $script"
done

# Good scripts in odd shapes run to their end with exit code 0.
good=(
  ''
  '# only a comment\n\n   \n'
  'screen 800 600 # set-up first\r\nclock 5\r\n\tkey\tleft\t\r\nwait 10\r\n'
  'key 65\ncommand 65535\nseed 4294967295\ncounter 18446744073709551615\nclock 4294967295\nwait 1\n'
)
for script in "${good[@]}"; do
  run "$script"
  [ "$RC" -eq 0 ] || fail "exit code $RC for the good script: $script: $(cat err.txt)"
  check 'assert events[-1]["event"] == "exit" and events[-1]["code"] == 0, events[-1]'
done
# The longest wait parses (a run of it would last 49 days of virtual time).
printf 'wait 4294967295\nfrobnicate\n' >long.txt
set +e
"$HEADLESS" long.txt >out.jsonl 2>err.txt
set -e
grep -q "line 2\b" err.txt || fail "the longest wait was refused: $(cat err.txt)"

# The waits add up in 64-bit microseconds. In a script file, 2147483 of the longest wait still
# end in time (the line after them is the one refused); the next one would take the end beyond
# what the run can reach, and that wait is refused, naming its line, before anything runs.
waits() {
  set +e
  # A wait that slips through would start a run of 292,000 years: the timeout ends it.
  timeout 120 "$HEADLESS" <(yes 'wait 4294967295' | head -n "$1"; printf '%b' "$2") \
    >out.jsonl 2>err.txt
  RC=$?
  set -e
}
waits 2147483 'frobnicate\n'
[ "$RC" -eq 2 ] && grep -q "line 2147484: unknown command" err.txt ||
  fail "2147483 of the longest wait were refused: $(cat err.txt)"
waits 2147484 ''
[ "$RC" -eq 2 ] || fail "exit code $RC for waits beyond the end of time"
grep -q "line 2147484: the waits add up to more than" err.txt ||
  fail "the wait that passes the end is not named: $(cat err.txt)"
[ "$(wc -l <err.txt)" -eq 1 ] && [ ! -s out.jsonl ] || fail "the game ran, or more than one line"

# A script file that cannot be read.
set +e
"$HEADLESS" "$WORK/no-such-script.txt" >out.jsonl 2>err.txt
RC=$?
set -e
[ "$RC" -eq 2 ] || fail "exit code $RC for a missing script file"
[ -s err.txt ] || fail "no message for a missing script file"
echo "script errors: ${#cases[@]} bad scripts refused"
