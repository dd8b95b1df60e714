# A full disk while the best score is written: the score file stays as it was, one line on
# standard error says so (as for a read-only file), and the game runs on to the script's end.
# The disk is a tiny tmpfs in a mount namespace of the test's own.
source "$(dirname "$0")/common.bash" "$@"

if unshare -rm true 2>/dev/null; then
  namespace=(unshare -rm)
elif [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  namespace=(unshare -m)
else
  skip "neither a user namespace nor root to mount a small tmpfs"
fi

# New Game, a few turns, the snake runs off the board with a new best of 5.
new_best_game game.txt

# case | tmpfs options | how the score file starts
#   empty: the file is there but has no block yet, and the disk has none left to give
#   none: there is no file, and the disk has no inode left to make one
cases=('empty|size=16k|: >res/snake.sna' 'none|size=1m,nr_inodes=3|:')
for entry in "${cases[@]}"; do
  IFS='|' read -r name options prepare <<<"$entry"
  rm -f out.jsonl err.txt listing.txt
  set +e
  "${namespace[@]}" bash -c '
    set -e
    mount -t tmpfs -o "$1" snake-full-disk res
    eval "$2"
    # Fill what is left: blocks, then inodes.
    dd if=/dev/zero of=res/filler bs=4096 2>/dev/null || true
    for i in $(seq 100); do : >"res/f$i" 2>/dev/null || break; done
    before=$(ls -l --time-style=+ res | md5sum; cat res/snake.sna 2>/dev/null | md5sum)
    set +e
    "$3" game.txt >out.jsonl 2>err.txt
    echo $? >rc.txt
    after=$(ls -l --time-style=+ res | md5sum; cat res/snake.sna 2>/dev/null | md5sum)
    [ "$before" = "$after" ] || echo "the disk changed" >listing.txt
    # A picture dump that the full disk cuts short.
    printf "wait 10\ndump window res/f1\n" >dump.txt
    "$3" dump.txt >/dev/null 2>dump-err.txt
    echo $? >dump-rc.txt
  ' full-disk "$options" "$prepare" "$HEADLESS"
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "$name: could not set up the full disk"
  [ ! -e listing.txt ] || fail "$name: the score file or its folder changed on the full disk"
  [ "$(cat rc.txt)" -eq 0 ] || fail "$name: exit code $(cat rc.txt): $(cat err.txt)"
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "$name: not one line on standard error: $(cat err.txt)"
  grep -qxF 'snake: the best score could not be stored in res/snake.sna: No space left on device' err.txt ||
    fail "$name: the line does not say the disk is full: $(cat err.txt)"
  [ "$(cat dump-rc.txt)" -eq 1 ] || fail "$name: a dump to the full disk ended with $(cat dump-rc.txt)"
  grep -qxF 'snake-headless: output lost: cannot write res/f1: No space left on device' dump-err.txt ||
    fail "$name: the dump to the full disk: $(cat dump-err.txt)"
  check "
box = first('messagebox')
assert 'Score:5 ' in box['text'], box
assert events[-1]['event'] == 'exit' and events[-1]['code'] == 0, events[-1]
"
done
echo "full disk: ${#cases[@]} cases keep the file and say so"
