# The main window: created centred on the screen after the start-up dialog, with the
# class, caption and style of the game, before its create handler runs.
source "$(dirname "$0")/common.bash" "$@"

# screen set-up | x | y   (the window is 518 x 515 with this host's metrics)
cases=(
  '|253|126'
  'screen 1024 768|253|126'
  'screen 1920 1080|701|282'
  'screen 519 516|0|0'
  'screen 640 480|61|0'
  'screen 400 300|0|0'
  'screen 0 0|0|0'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r setup x y <<<"$entry"
  run "$setup\nwait 10\n"
  [ "$RC" -eq 0 ] || fail "exit code $RC for '$setup': $(cat err.txt)"
  check "
w = events[0]
assert w['event'] == 'window', events[0]
assert w['t'] == 0, w
assert (w['x'], w['y'], w['width'], w['height']) == ($x, $y, 518, 515), ('$setup', w)
assert w['class'] == ' Wemblor Win32', w
assert w['caption'].startswith(' Duroz o.04'), w
assert w['style'] == 0x90CA0000, w
assert len(all_of('window')) == 1
# The create handler runs after the window event: it arms the game timer.
t = first('timer')
assert events.index(t) > 0 and t['op'] == 'set' and t['id'] == 200 and t['period'] == 200, t
"
done
echo "window: ${#cases[@]} screens"
