# A script on standard input is read as it arrives: every golden session gives the trace it
# gives from a file; a program can read what a line did before it writes the next; a bad
# line ends the run there, with exit code 2 and its line named.
source "$(dirname "$0")/common.bash" "$@"
GOLDEN="$SOURCE_DIR/tests/golden"

for script in "$GOLDEN"/*.txt; do
  name=$(basename "$script" .txt)
  rm -f res/snake.sna
  [ -f "$GOLDEN/$name.sna" ] && cp "$GOLDEN/$name.sna" res/snake.sna
  "$HEADLESS" <"$script" >streamed.jsonl 2>err.txt || fail "$name: streamed run failed: $(cat err.txt)"
  cmp -s streamed.jsonl "$GOLDEN/$name.jsonl" || fail "$name: the streamed trace differs"
done

# Line by line through a pipe: each answer is read before the next line is written.
python3 - "$HEADLESS" <<'PY' || fail "a line by line conversation failed"
import json, subprocess, sys
game = subprocess.Popen([sys.argv[1], "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        text=True, bufsize=1)
def send(line):
    game.stdin.write(line + "\n")
    game.stdin.flush()
def until(event):
    while True:
        line = game.stdout.readline()
        assert line, "the trace ended before a %s line" % event
        e = json.loads(line)
        if e["event"] == event:
            return e
send("command 101")
send("wait 20")
send("dump state")
first = until("state")
assert first["halted"] == 0, first
heads = []
for key in ("down", "right", "up"):
    send("key " + key)
    send("wait 200")
    send("dump state")
    heads.append(until("state"))
assert [(s["dirX"], s["dirY"]) for s in heads] == [(0, 1), (1, 0), (0, -1)], heads
game.stdin.close()
assert until("exit")["code"] == 0
assert game.wait(timeout=10) == 0
PY

# A bad line ends the run there: what ran before it is in the trace.
set +e
printf 'command 101\nwait 500\nfrobnicate\nwait 500\n' | "$HEADLESS" >out.jsonl 2>err.txt
RC=$?
set -e
[ "$RC" -eq 2 ] || fail "exit code $RC for a bad streamed line"
grep -q "line 3\b" err.txt || fail "the message does not name line 3: $(cat err.txt)"
check "
assert first('input')['value'] == 101
assert events[-1]['event'] == 'exit' and events[-1]['code'] == 2 and events[-1]['t'] == 500, events[-1]
"
echo "streaming: every golden session streamed; a conversation line by line"
