# Output that cannot be written ends the run with exit code 1 and one line on standard error,
# however many writes failed: a trace to a full disk or a closed standard output, a dump cut
# short or never opened.
source "$(dirname "$0")/common.bash" "$@"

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
  'wait 10\ndump window /dev/full\n|>/dev/null|/dev/full: No space left on device'
  'wait 10\ndump backbuffer /dev/full\ndump window /dev/full\n|>/dev/null|/dev/full'
  'wait 10\ndump window no-folder/w.bmp\n|>/dev/null|no-folder/w.bmp: No such file or directory'
  "dump window /dev/full\n${long}|>/dev/full|/dev/full: No space left on device"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r script where names <<<"$entry"
  printf '%b' "$script" >script.txt
  for how in 'script.txt' '- <script.txt'; do
    set +e
    eval "\"\$HEADLESS\" $how $where 2>err.txt"
    RC=$?
    set -e
    what="$where, $how, for: ${script:0:60}"
    [ "$RC" -eq 1 ] || fail "exit code $RC, not 1, $what"
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line on standard error, $what: $(cat err.txt)"
    grep -qF "snake-headless: output lost: cannot write $names" err.txt ||
      fail "the line does not name '$names', $what: $(cat err.txt)"
  done
done

# Written in full: exit code 0, nothing on standard error, the dump whole.
run "${long}wait 10\ndump window w.bmp\n"
[ "$RC" -eq 0 ] || fail "exit code $RC for output that was written: $(cat err.txt)"
[ ! -s err.txt ] || fail "a message for output that was written: $(cat err.txt)"
[ "$(stat -c %s w.bmp)" -eq $((54 + 518 * 3 * 474 + 2 * 474)) ] || fail "the dump is not whole"
echo "lost output: ${#cases[@]} cases end with code 1 and one line"
