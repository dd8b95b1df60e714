# The new best score is on the disk once the game has written it, so a power cut right after a
# game keeps it: the write is flushed (fsync) before the file is closed, and a score file the
# game makes has its folder's entry flushed too. Watched with strace.
source "$(dirname "$0")/common.bash" "$@"

if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  skip "strace is missing or may not trace here"
fi

new_best_game game.txt
for start in missing present; do
  rm -f res/snake.sna
  [ "$start" = present ] && printf '\1\2\3\4\5\6\7\10\3\0\0\0\15\16' >res/snake.sna
  # LeakSanitizer cannot run under ptrace: off for the traced run alone (an asan build's).
  strace -E "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" -o calls.txt \
    -e trace=openat,write,fsync,fdatasync,close "$HEADLESS" game.txt >/dev/null
  python3 - "$start" <<'PY' || fail "the score file is not flushed to the disk ($start at the start)"
import re, sys
start = sys.argv[1]
calls = [line.strip() for line in open("calls.txt")]
files = {}  # descriptor -> what it is
made = flushed_folder = False
written = {}  # descriptor -> flushed since its last write
stored = False
for call in calls:
    m = re.match(r'openat\(AT_FDCWD, "([^"]*)", ([^,)]*).*\) = (\d+)$', call)
    if m:
        files[m.group(3)] = m.group(1)
        made |= m.group(1) == "res/snake.sna" and "O_CREAT" in m.group(2)
        continue
    m = re.match(r'(write|fsync|fdatasync|close)\((\d+)', call)
    if not m or files.get(m.group(2)) not in ("res/snake.sna", "res"):
        continue
    what, fd = m.group(1), m.group(2)
    if what == "write" and files[fd] == "res/snake.sna":
        assert call.endswith("= 4"), call
        written[fd] = False
    elif what in ("fsync", "fdatasync"):
        if fd in written:
            written[fd] = True
        if files[fd] == "res":
            flushed_folder = True
    elif what == "close":
        if fd in written:
            assert written.pop(fd), "closed before the write was flushed"
            stored = True
        files.pop(fd)
assert stored, "the best score was never written"
assert made == (start == "missing"), "the file was made: %s" % made
assert flushed_folder == made, "the folder of the file made was not flushed"
PY
done
echo "score on disk: flushed"
