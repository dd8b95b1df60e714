# The example bot plays a short game through the pipe and scores: it ate apples.
source "$(dirname "$0")/common.bash" "$@"
out=$(python3 "$SOURCE_DIR/examples/snake_bot.py" --headless "$HEADLESS" --games 1 --steps 1500) ||
  fail "the bot failed: $out"
score=$(echo "$out" | sed -n 's/^game 1: score \([0-9]*\)$/\1/p')
[ -n "$score" ] || fail "no score in: $out"
# A game starts at a score of 5 once its first cells have grown; only apples give more.
[ "$score" -gt 5 ] || fail "the bot ate no apple: $out"
echo "bot: $out"
