#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a search must print, found without the program's code.

Usage: reference_walk.py START MASK

Walks START as the search does and prints the path of every matching file,
one a line, in the search's order: a directory's matching files in the
order its listing gives them, then its subdirectories in listing order,
each walked completely the same way. os.scandir reads a listing in the
order the file system gives it, as the program does.

The rules: `*` matches any run of characters, `?` one character, all else
literally, ASCII letters without regard to case. A name beginning with "."
is hidden: hidden files are listed, hidden directories are not entered. A
symbolic link counts as what it points to: a link to a file (or to
nothing) is a file, a link to a directory is neither listed nor entered.
Paths are START and the names joined with "/". A directory that cannot be
read ends the walk with a message and exit status 1: the fixture trees are
readable to the end, so this only shows a broken fixture.
"""
import os
import re
import stat
import sys


def compile_mask(mask: bytes):
    if not mask or b"/" in mask:
        return None
    parts = []
    for byte in mask:
        char = bytes([byte])
        if char == b"*":
            parts.append(b".*")
        elif char == b"?":
            # One UTF-8 sequence, or one byte that is none.
            parts.append(b"(?:[\x00-\x7f]|[\xc2-\xdf][\x80-\xbf]|[\xe0-\xef][\x80-\xbf]{2}"
                         b"|[\xf0-\xf4][\x80-\xbf]{3}|[\x80-\xff])")
        else:
            parts.append(re.escape(char))
    if mask.endswith(b".") or mask in (b"*.*",):
        raise SystemExit("reference_walk: masks with the dot rules are not needed here")
    return re.compile(b"".join(parts) + rb"\Z", re.IGNORECASE | re.DOTALL)


def is_directory(entry: os.DirEntry) -> bool:
    """Whether the entry is a directory to walk (never through a link)."""
    return entry.is_dir(follow_symlinks=False)


def is_link_to_directory(entry: os.DirEntry) -> bool:
    try:
        return stat.S_ISDIR(os.stat(entry.path).st_mode)
    except FileNotFoundError:
        return False  # a dangling link is a file


def walk(directory: bytes, matcher, out) -> None:
    subdirectories = []
    with os.scandir(directory) as listing:
        for entry in listing:
            name = entry.name
            if is_directory(entry):
                if not name.startswith(b"."):
                    subdirectories.append(entry.path)
                continue
            if entry.is_symlink() and is_link_to_directory(entry):
                continue
            if matcher is not None and matcher.match(name):
                out.write(entry.path + b"\n")
    for path in subdirectories:
        walk(path, matcher, out)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    start = os.fsencode(sys.argv[1])
    matcher = compile_mask(os.fsencode(sys.argv[2]))
    # os.scandir joins with "/" unless the start already ends in one, as the
    # search does.
    walk(start, matcher, sys.stdout.buffer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
