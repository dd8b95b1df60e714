# Run from a folder without res/, snake-headless finds the game's pictures and sounds beside
# itself, as snake does: a recording replays there to its end, and a script shows the same
# pictures as in a folder with the game's files. A copy of it that finds the game's files
# nowhere says so in one line and plays nothing.
source "$(dirname "$0")/common.bash" "$@"

new_best_game game.txt
echo 'dump window here.bmp' >>game.txt
"$HEADLESS" --record game.session game.txt >/dev/null 2>err.txt || fail "recording: $(cat err.txt)"

mkdir scratch
(cd scratch && "$HEADLESS" --replay ../game.session >../out.jsonl 2>../err.txt) ||
  fail "the replay from a scratch folder ended with $?: $(cat err.txt)"
[ -s err.txt ] && fail "the replay said: $(cat err.txt)"
check 'assert "Score:5 " in first("messagebox")["text"]'
(cd scratch && "$HEADLESS" ../game.txt >/dev/null 2>../err.txt) || fail "the script: $(cat err.txt)"
cmp -s here.bmp scratch/here.bmp || fail "the window showed another picture from the scratch folder"
rm scratch/here.bmp
[ -z "$(ls -A scratch)" ] || fail "the runs left $(ls -A scratch) in the scratch folder"

mkdir alone
cp "$HEADLESS" alone/
set +e
(cd scratch && ../alone/"$(basename "$HEADLESS")" ../game.txt >../out.jsonl 2>../err.txt)
RC=$?
set -e
[ "$RC" -eq 2 ] || fail "a run without the game's files ended with $RC"
[ ! -s out.jsonl ] || fail "a run without the game's files played: $(head -c 200 out.jsonl)"
[ "$(wc -l <err.txt)" -eq 1 ] && grep -q "^snake-headless: cannot find the game's files: looked in the working folder, .*alone (beside the program)" err.txt ||
  fail "it said: $(cat err.txt)"
echo "elsewhere: the game's files found beside the program"
