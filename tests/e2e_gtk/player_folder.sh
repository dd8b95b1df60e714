# The installed game's player folder. Without a usable HOME: one line saying what is missing,
# and no folder made at the root or where it was started; the game goes on (here to the line
# that it has no display, exit code 1). With a usable one it makes the player's folder there.
# Each run is on a display that does not exist: the folder is found before the window opens.
# Usage: player_folder.sh CMAKE BUILD_DIR
set -euo pipefail
CMAKE=$1
BUILD=$(realpath "$2")

WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
chmod 755 "$WORK"  # so that an unprivileged user reaches the game
"$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" >/dev/null
snake=$WORK/prefix/bin/snake
mkdir "$WORK/home" "$WORK/locked" "$WORK/started"
chmod 555 "$WORK/locked"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Permissions do not stop root: the unwritable cases run as user 65534 then.
unprivileged=()
if [ "$(id -u)" -eq 0 ]; then
  unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# The sanitizers' settings of the asan build's tests, which env -i would drop, go to every run;
# the suppressions file they name is copied where user 65534 may read it.
sanitizers=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  value=${!name-}
  [ -n "$value" ] || continue
  if [[ :$value: =~ :suppressions=([^:]+): ]]; then
    install -m 644 "${BASH_REMATCH[1]}" "$WORK/$name.supp"
    value=${value/suppressions=${BASH_REMATCH[1]}/suppressions=$WORK/$name.supp}
  fi
  sanitizers+=("$name=$value")
done

bogus=/snake-test-no-such-folder-$$
at_root() { ls -A / | grep -xE '\.local|snake|'"${bogus#/}" || true; }
before=$(at_root)
# What a broken game makes at the root is taken away again, if it was not there before.
tidy_root() {
  for name in .local snake "${bogus#/}"; do
    grep -qxF "$name" <<<"$before" || rm -rf "/${name:?}"
  done
}
trap 'tidy_root; chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT

# environment (words for env) | as whom | what the line says
cases=(
  "|self|HOME is not set"
  "HOME=|self|HOME is not set"
  "HOME=/|self|HOME (/) is not a folder of the player's own"
  "HOME=//|self|HOME (//) is not a folder of the player's own"
  "HOME=$bogus|self|HOME ($bogus) is not a folder of the player's own"
  "HOME=home|self|HOME (home) is not a folder of the player's own"
  "XDG_DATA_HOME=data|self|HOME is not set"
  "XDG_DATA_HOME=/|self|HOME is not set"
  "XDG_DATA_HOME=$bogus/data HOME=/|self|HOME (/) is not a folder of the player's own"
  "HOME=$WORK/locked|unprivileged|cannot keep the player's files in $WORK/locked/.local/share/snake: Permission denied"
  "XDG_DATA_HOME=$WORK/locked/data|unprivileged|cannot keep the player's files in $WORK/locked/data/snake: Permission denied"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r settings who says <<<"$entry"
  runner=()
  [ "$who" = unprivileged ] && runner=("${unprivileged[@]}")
  cd "$WORK/started"
  set +e
  # shellcheck disable=SC2086 # the settings are words for env
  timeout 60 "${runner[@]}" env -i PATH="$PATH" "${sanitizers[@]}" DISPLAY=:2147483 $settings \
    "$snake" 2>"$WORK/err.txt"
  rc=$?
  set -e
  cd "$WORK"
  what="for '$settings' as $who"
  [ "$rc" -eq 1 ] || fail "exit code $rc $what: $(cat err.txt)"
  [ "$(grep -vc 'no display' err.txt)" -eq 1 ] || fail "not one line $what: $(cat err.txt)"
  line=$(grep -v 'no display' err.txt)
  [[ $line == "snake: $says"* ]] || fail "the line $what is not '$says': $line"
  [[ $line != *HOME* || $line == *"set HOME, or XDG_DATA_HOME, to a folder"* ]] ||
    fail "the line $what does not say what to set: $line"
  [ "$(at_root)" = "$before" ] || fail "a folder was made at the root $what: $(at_root)"
  [ -z "$(ls -A started)" ] || fail "a folder was made where the game started $what: $(ls -A started)"
  [ -z "$(ls -A locked)" ] || fail "the locked folder was written $what"
done

# A usable HOME, or XDG_DATA_HOME, gets the player's folder, and nothing is said of it.
for settings in "HOME=$WORK/home" "XDG_DATA_HOME=$WORK/home/xdg HOME=/" "XDG_DATA_HOME=data HOME=$WORK/home"; do
  cd "$WORK/started"
  set +e
  # shellcheck disable=SC2086
  timeout 60 env -i PATH="$PATH" "${sanitizers[@]}" DISPLAY=:2147483 $settings "$snake" \
    >/dev/null 2>"$WORK/err.txt"
  set -e
  cd "$WORK"
  case $settings in
    XDG_DATA_HOME=/*) folder=$WORK/home/xdg/snake ;;
    *) folder=$WORK/home/.local/share/snake ;;
  esac
  [ -d "$folder" ] || fail "no player's folder $folder for '$settings'"
  [ "$(grep -vc 'no display' "$WORK/err.txt")" -eq 0 ] || fail "for '$settings': $(cat "$WORK/err.txt")"
  [ -z "$(ls -A started)" ] || fail "a folder was made where the game started for '$settings'"
  rm -rf "$WORK/home/.local" "$WORK/home/xdg"
done
[ "$(at_root)" = "$before" ] || fail "a folder was made at the root: $(at_root)"
echo "the installed game without a usable HOME: ${#cases[@]} cases say so in one line"
