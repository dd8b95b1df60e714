"""The game's pictures and sounds, written from the text sources in tools/art and tools/sound.

tools/make_assets.py runs build.main. The modules, in the order the data flows:
sources (reading the text files), layout (the strip's places, from draw/strip_layout.h),
pixels and masks (pictures and lettering), strip (the fields as the art draws them),
canvas (the drawing commands of sys.txt, dial.txt, icon.txt), sounds and music,
formats (BMP, ICO, PNG, WAV, MIDI bytes), preview (the pictures for the docs) and build.
"""
