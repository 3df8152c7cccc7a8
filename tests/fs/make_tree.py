#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the fixture tree that scripts/fs-test searches on each file system.

Usage: make_tree.py DIRECTORY [--layer upper] [--no-links] [--fold-case]
                    [--ascii]

The tree, a few levels deep with a few hundred files: `*.pas` files among
others (`X.PAS`, `unit.Pas`, near misses such as `form.pascal` and
`old.pas.bak`, a directory `dir.pas`), a hidden file `.file.pas` (listed)
and a hidden directory `.dir` full of matches (never entered), an empty
directory, a chain of directories, names with a space and with UTF-8.
Unless --no-links: a link to a directory (never entered), a link to a
file (listed), a dangling link (a file) and a link back up (a loop).
--fold-case leaves out the names that differ from another only in case
(for file systems that fold case), --ascii the names with other characters
(for drivers that take no others). --layer upper builds the upper layer of
an overlay over this same tree: some of the same directories (merged in the
overlay) with files of their own, and directories only it has.
"""
import argparse
import os


def file(root: str, relative: str, text: str = "") -> None:
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text or relative + "\n")


def directory(root: str, relative: str) -> None:
    os.makedirs(os.path.join(root, relative), exist_ok=True)


def lower_tree(root: str, links: bool, fold_case: bool, ascii_only: bool) -> None:
    for name in ["Main.pas", "X.PAS", "unit.Pas", "notes.txt", "form.pascal", "old.pas.bak", ".file.pas",
                 "with space.pas", "README"]:
        file(root, name)
    if not ascii_only:
        file(root, "caf\u00e9.pas")
    if not fold_case:
        file(root, "x.pas")  # beside X.PAS
    for name in ["hidden.pas", "deeper/also.pas", "deeper/more.txt"]:
        file(root, ".dir/" + name)
    file(root, "dir.pas/inside.pas")
    file(root, "dir.pas/inside.txt")
    directory(root, "empty")
    chain = "/".join("level%d" % i for i in range(1, 9))
    file(root, "deep/" + chain + "/bottom.pas")
    file(root, "deep/level1/top.pas")
    # Three wide parts: files beside subdirectories on every level.
    for part in ["src", "lib", "docs"]:
        for sub in ["", "a/", "b/", "c/", "a/x/", "a/y/", "b/x/", "c/z/", "c/z/w/"]:
            for i in range(4):
                file(root, "%s/%sunit%d.pas" % (part, sub, i))
                file(root, "%s/%sForm%d.PAS" % (part, sub, i))
                file(root, "%s/%sdata%d.txt" % (part, sub, i))
            file(root, "%s/%s.hidden.pas" % (part, sub))
        directory(root, part + "/.cache/objects")
        file(root, part + "/.cache/objects/cached.pas")
    if links:
        os.symlink("src", os.path.join(root, "link-dir.pas"))
        os.symlink("Main.pas", os.path.join(root, "link-file.pas"))
        os.symlink("no-such-target.pas", os.path.join(root, "dangling.pas"))
        os.symlink("..", os.path.join(root, "src/a/up"))
        os.symlink("../../notes.txt", os.path.join(root, "lib/b/notes-link.txt"))


def upper_tree(root: str) -> None:
    # The same directories as the lower layer (merged), some only here.
    for name in ["Upper.pas", "src/upper-src.pas", "src/a/upper-a.PAS", "src/a/x/upper-x.pas",
                 "docs/c/z/w/upper-w.pas", "only-upper/one.pas", "only-upper/sub/two.pas",
                 "only-upper/sub/three.txt", "deep/level1/level2/upper-deep.pas"]:
        file(root, name)
    # Covers a file of the lower layer: listed once.
    file(root, "src/unit0.pas", "the upper layer's unit0.pas\n")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--layer", choices=["lower", "upper"], default="lower")
    parser.add_argument("--no-links", action="store_true")
    parser.add_argument("--fold-case", action="store_true")
    parser.add_argument("--ascii", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.directory, exist_ok=True)
    if args.layer == "upper":
        upper_tree(args.directory)
    else:
        lower_tree(args.directory, not args.no_links, args.fold_case, args.ascii)


if __name__ == "__main__":
    main()
