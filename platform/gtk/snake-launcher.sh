#!/bin/sh
# Starts the game in a folder of the player's own: the game opens res/ and sound/ from its
# working directory and keeps its best score in res/snake.sna, which must be writable.
set -e
here=$(dirname "$(readlink -f "$0")")
prefix=$(dirname "$here")
share="$prefix/share/snake"
game="$prefix/libexec/snake/snake"
home="${XDG_DATA_HOME:-$HOME/.local/share}/snake"

mkdir -p "$home/res" "$home/sound"
for folder in res sound; do
  for file in "$share/$folder"/*; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    [ "$name" = snake.sna ] && continue
    ln -sfn "$file" "$home/$folder/$name"
  done
done
if [ ! -e "$home/res/snake.sna" ] && [ -f "$share/res/snake.sna" ]; then
  cp "$share/res/snake.sna" "$home/res/snake.sna"
  chmod u+w "$home/res/snake.sna"
fi
cd "$home"
exec "$game" "$@"
