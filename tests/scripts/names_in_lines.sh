# A file's name with a line break or bytes that are no UTF-8 text, in the one line that names it:
# escaped, so the line stays one line of text.
source "$(dirname "$0")/common.bash" "$@"

name=$'bad\nname\xff\x01.session'
set +e
"$HEADLESS" --replay "$name" >out.jsonl 2>err.txt
RC=$?
"$HEADLESS" "$name" >/dev/null 2>script_err.txt
set -e
[ "$RC" -eq 2 ] || fail "exit code $RC"
[ "$(cat err.txt)" = 'snake: cannot replay bad\nname\xff\x01.session: No such file or directory' ] ||
  fail "the replay said: $(cat -v err.txt)"
[ "$(cat script_err.txt)" = 'snake-headless: cannot read the script bad\nname\xff\x01.session' ] ||
  fail "the script's run said: $(cat -v script_err.txt)"
echo "names in lines: escaped"
