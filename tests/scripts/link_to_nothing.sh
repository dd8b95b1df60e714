# A score file that is a symbolic link to nothing: the game plays on without a stored best and
# says why in one line when a new best cannot be stored (it used to spin for ever at start).
source "$(dirname "$0")/common.bash" "$@"

ln -s nowhere/x res/snake.sna
new_best_game game.txt
set +e
timeout 30 "$HEADLESS" game.txt >out.jsonl 2>err.txt
RC=$?
set -e
[ "$RC" -eq 124 ] && fail "the game hung on the link"
[ "$RC" -eq 0 ] || fail "exit code $RC: $(cat err.txt)"
check 'assert "Score:5 " in first("messagebox")["text"]'
[ "$(cat err.txt)" = "snake: the best score could not be stored in res/snake.sna: a symbolic link to a file that does not exist" ] ||
  fail "said: $(cat err.txt)"
[ "$(readlink res/snake.sna)" = nowhere/x ] && [ ! -e nowhere ] || fail "the link or its target changed"
echo "link to nothing: played on"
