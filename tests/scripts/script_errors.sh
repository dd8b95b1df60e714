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
  'wait 86400001|1'
  'wait 10\nwait 4294967295|2'
  'boxdelay 3600001|1'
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
# The longest wait and the longest message box parse (a run of the wait would last a day of
# virtual time); one millisecond more is refused above.
printf 'boxdelay 3600000\nwait 86400000\nfrobnicate\n' >long.txt
set +e
"$HEADLESS" long.txt >out.jsonl 2>err.txt
set -e
grep -q "line 3\b" err.txt || fail "the longest wait or box was refused: $(cat err.txt)"

# Waits that add up past what the run can reach are refused too: a script needs a hundred
# million lines to get there, so that is checked in process (ScriptWaits in the unit tests).

# A line longer than any command needs is refused, naming it, before the rest of it is read:
# from a file, from standard input, and from an input without any line end at all (50 MB of
# zero bytes, a file like /dev/zero but with an end, should the refusal ever go missing).
python3 -c 'import sys; sys.stdout.write("wait 10\n# " + "x" * 8190 + "\nwait 10\n")' >longest.txt
python3 -c 'import sys; sys.stdout.write("wait 10\nwait 10\n# " + "x" * 8191 + "\nwait 10\n")' >too-long.txt
for how in 'longest.txt' '- <longest.txt'; do
  set +e
  eval "\"\$HEADLESS\" $how" >out.jsonl 2>err.txt
  RC=$?
  set -e
  [ "$RC" -eq 0 ] || fail "a line of 8192 characters was refused ($how): $(cat err.txt)"
done
truncate -s 50M zeros.bin
for how in 'too-long.txt' '- <too-long.txt' 'zeros.bin' '- <zeros.bin'; do
  set +e
  eval "timeout 20 \"\$HEADLESS\" $how" >out.jsonl 2>err.txt
  RC=$?
  set -e
  line=3
  [[ $how == *zeros.bin ]] && line=1
  [ "$RC" -eq 2 ] || fail "exit code $RC, not 2, for a line too long ($how)"
  grep -qx "snake-headless: script line $line: the line is longer than 8192 characters" err.txt ||
    fail "the line too long is not named ($how): $(cat err.txt)"
done

# Control characters from the script are shown escaped in the message, never sent as they are.
printf 'wait 10\n\033[2J\a\x7f\x01 1\n' >control.txt
set +e
"$HEADLESS" control.txt >out.jsonl 2>err.txt
RC=$?
set -e
[ "$RC" -eq 2 ] || fail "exit code $RC for a command of control characters"
grep -qxF "snake-headless: script line 2: unknown command '\x1b[2J\x07\x7f\x01'" err.txt ||
  fail "the control characters are not shown escaped: $(cat -v err.txt)"
! grep -q $'[\x01-\x08\x0b-\x1f\x7f]' err.txt || fail "a control character reached the message"

# A script file that cannot be read, and a folder named as the script.
set +e
"$HEADLESS" "$WORK/no-such-script.txt" >out.jsonl 2>err.txt
RC=$?
set -e
[ "$RC" -eq 2 ] || fail "exit code $RC for a missing script file"
[ -s err.txt ] || fail "no message for a missing script file"
mkdir a-folder
set +e
"$HEADLESS" a-folder >out.jsonl 2>err.txt
RC=$?
set -e
[ "$RC" -eq 2 ] || fail "exit code $RC for a folder as the script"
grep -qxF "snake-headless: the script a-folder is a folder" err.txt ||
  fail "a folder as the script is not said: $(cat err.txt)"
[ ! -s out.jsonl ] || fail "the game ran for a folder as the script"
echo "script errors: ${#cases[@]} bad scripts refused"
