"""Reading the text sources: where they are, their lines, blocks and quoted words.

Every reader reports a mistake in a source as SourceError, so that make_assets.py can
print one line naming the file instead of a traceback.
"""
import os

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(TOOLS)
ART = os.path.join(TOOLS, "art")
SOUND = os.path.join(TOOLS, "sound")


class SourceError(Exception):
    pass


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def read_blocks(path):
    """Returns (blocks, directives) of an art file.

    A block is "= name" followed by lines up to a blank line; "= name: how"
    is a one-line block. Other lines "key: value" are directives; '#' lines
    outside blocks are comments."""
    blocks, directives = [], {}
    lines = read_lines(path)
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        i += 1
        if not line or line.startswith("#"):
            continue
        if line.startswith("= "):
            head = line[2:].strip()
            name, _, how = head.partition(":")
            if how.strip():
                blocks.append((name.strip(), how.split(), None))
                continue
            rows = []
            while i < len(lines) and lines[i].rstrip():
                rows.append(lines[i].rstrip())
                i += 1
            blocks.append((head, None, rows))
        elif ":" in line:
            key, value = line.split(":", 1)
            directives[key.strip()] = value.split()
        else:
            raise SourceError("%s:%d: not a block, directive or comment" % (path, i))
    return blocks, directives


def split_words(line):
    """The words of a command line; a "quoted text" is one word, spaces and all."""
    words, cur, quoted = [], "", False
    for ch in line:
        if ch == '"':
            if quoted:
                words.append(cur)
                cur = ""
            quoted = not quoted
        elif ch == " " and not quoted:
            if cur:
                words.append(cur)
            cur = ""
        else:
            cur += ch
    if cur:
        words.append(cur)
    return words
