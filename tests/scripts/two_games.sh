# Two games running at once in one folder: B starts first and reads a best of 0, A then makes
# a best of 14 and stores it, and B's later game of 5 is B's own new best but stores nothing
# lower than the 14 already on the disk.
source "$(dirname "$0")/common.bash" "$@"

mkfifo b.in
"$HEADLESS" - <b.in >b.jsonl 2>b.err &
b=$!
exec 3>b.in
echo 'wait 100' >&3
for _ in $(seq 100); do grep -q '"event":"window"' b.jsonl 2>/dev/null && break; sleep 0.1; done
grep -q '"event":"window"' b.jsonl || fail "game B never made its window"

printf 'seed 160\nwait 100\ncommand 101\nwait 8000\n' >a.txt  # along the top row, three apples
"$HEADLESS" a.txt >out.jsonl 2>a.err || fail "game A failed: $(cat a.err)"
check 'assert "Score:14 " in first("messagebox")["text"], first("messagebox")'
[ "$(od -An -tu4 -j8 -N4 res/snake.sna | tr -d ' ')" = 14 ] || fail "game A stored no 14"

new_best_game b.txt
{ cat b.txt; echo 'dump state'; } >&3
exec 3>&-
wait "$b" || fail "game B failed: $(cat b.err)"
mv b.jsonl out.jsonl
check '
assert "Score:5 " in first("messagebox")["text"], first("messagebox")
assert first("state")["bestScore"] == 5, "B shows its own best: %s" % first("state")["bestScore"]
'
[ -s b.err ] && fail "game B said: $(cat b.err)"
[ "$(od -An -tu4 -j8 -N4 res/snake.sna | tr -d ' ')" = 14 ] ||
  fail "game B lowered the stored best to $(od -An -tu4 -j8 -N4 res/snake.sna)"
echo "two games: the higher best kept"
