# Output that cannot be written ends the run with exit code 1 and one line on standard error,
# however many writes failed: a trace to a full disk, a closed standard output or a reader that
# has gone, a dump never opened or that names what is not a regular file (a device, a folder,
# a FIFO, which the run neither waits on nor writes to), the help text to a full disk.
source "$(dirname "$0")/common.bash" "$@"
mkfifo fifo
mkdir folder

short='wait 10\n'
# About 230 KB of trace, far more than the output buffer holds: writes fail during the run.
long="wait 10\n$(for _ in $(seq 100); do printf 'dump state\\n'; done)"

# script text | where its output goes | what the line names; each is run from a script file
# and streamed through standard input
cases=(
  "$short|>/dev/full|standard output: No space left on device"
  "$long|>/dev/full|standard output: No space left on device"
  "$short|>&-|standard output"
  "${long}wait 10\ndump window w.bmp\n|>&-|standard output"
  'wait 10\ndump window /dev/full\n|>/dev/null|/dev/full: not a regular file'
  'wait 10\ndump backbuffer /dev/null\ndump window /dev/full\n|>/dev/null|/dev/null: not a regular file'
  'wait 10\ndump window fifo\n|>/dev/null|fifo: not a regular file'
  'wait 10\ndump backbuffer folder\n|>/dev/null|folder: not a regular file'
  'wait 10\ndump window no-folder/w.bmp\n|>/dev/null|no-folder/w.bmp: No such file or directory'
  "dump window /dev/full\n${long}|>/dev/full|/dev/full: not a regular file"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r script where names <<<"$entry"
  printf '%b' "$script" >script.txt
  for how in 'script.txt' '- <script.txt'; do
    set +e
    # A dump that waited on the FIFO would hold the run for good: the timeout ends it.
    eval "timeout 20 \"\$HEADLESS\" $how 2>err.txt $where"
    RC=$?
    set -e
    what="$where, $how, for: ${script:0:60}"
    [ "$RC" -eq 1 ] || fail "exit code $RC, not 1, $what"
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line on standard error, $what: $(cat err.txt)"
    grep -qF "snake-headless: output lost: cannot write $names" err.txt ||
      fail "the line does not name '$names', $what: $(cat err.txt)"
  done
done

# The reader of the trace goes away while a session is recorded: the run says so and goes on
# to the script's end, and the recording is whole.
printf '%b' "wait 10\ncommand 101\n${long}wait 3000\n" >script.txt
set +e
"$HEADLESS" --record s.session - <script.txt 2>err.txt | head -c 1000 >/dev/null
RC=${PIPESTATUS[0]}
set -e
[ "$RC" -eq 1 ] || fail "exit code $RC, not 1, for a reader that went while recording"
[ "$(cat err.txt)" = "snake-headless: output lost: cannot write standard output: Broken pipe" ] ||
  fail "not one line for the reader that went: $(cat err.txt)"
[ "$(tail -n 1 s.session)" = end ] || fail "the recording is not whole: $(tail -n 2 s.session)"
"$HEADLESS" --replay s.session >/dev/null 2>err.txt || fail "the recording does not replay: $(cat err.txt)"

# The help text to a full disk.
set +e
"$HEADLESS" --help >/dev/full 2>err.txt
RC=$?
set -e
[ "$RC" -eq 1 ] || fail "exit code $RC, not 1, for the help text to a full disk"
[ "$(cat err.txt)" = "snake-headless: output lost: cannot write standard output: No space left on device" ] ||
  fail "not one line for the help text to a full disk: $(cat err.txt)"

# Written in full: exit code 0, nothing on standard error, the dump whole.
run "${long}wait 10\ndump window w.bmp\n"
[ "$RC" -eq 0 ] || fail "exit code $RC for output that was written: $(cat err.txt)"
[ ! -s err.txt ] || fail "a message for output that was written: $(cat err.txt)"
[ "$(stat -c %s w.bmp)" -eq $((54 + 518 * 3 * 474 + 2 * 474)) ] || fail "the dump is not whole"
echo "lost output: ${#cases[@]} cases end with code 1 and one line"
