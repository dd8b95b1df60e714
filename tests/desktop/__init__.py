"""What the desktop end-to-end suites share: the GTK suite (tests/e2e_gtk) and the Wine suite
(tests/e2e_wine) play different hosts of one game on one kind of X server, so they share

- desktop.screen: an Xvfb of its own, pictures and screen grabs, waits, the failure type;
- desktop.sheets: what the game draws where, read from draw/strip_layout.h: the sheets, the
  board read off the screen, the status strip and overlays expected, the host geometry;
- desktop.menu_picture: the menu bar and the drop-down menus read off their pictures: where
  each title lies, the lines of a menu, its check marks.

A suite puts tests/ on sys.path and imports from here; what only one host needs (its game
process, its input, its window probes) stays with its suite.
"""
