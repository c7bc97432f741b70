#!/usr/bin/env python3
"""Checks the include lines of engine/ and the game folders against the module layers.

  engine/ includes nothing outside engine/ (game folders, app, tools, tests, ...);
  an engine module includes only its own layer and those below it (ENGINE_LAYERS);
  a game folder includes no other folder's private files: a file named *Internal.h
  (or .hpp) or anything under a detail/ folder.

Usage: check-layers.py [--root DIR] [--print-edges]
Prints one line per bad include, "file:line: ...", and exits 1 when there is any.
"""

import argparse
import os
import re
import sys

# Lowest first. A module may include its own files and those of any module before it.
ENGINE_LAYERS = ["core", "input", "physics", "nav", "render", "anim", "audio", "ui", "tween", "camera"]

# The game's folders at the root, in the order the build adds them.
GAME_FOLDERS = ["core", "characters", "weapons", "ai", "quests", "interaction", "tutorial", "menus", "hud",
                "effects", "services", "net"]

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
SKIPPED_DIRS = {"build", ".git"}
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_private(rel_path):
    """A file only its own folder may include."""
    parts = rel_path.split("/")
    stem, ext = os.path.splitext(parts[-1])
    return "detail" in parts[:-1] or (stem.endswith("Internal") and ext in (".h", ".hpp"))


def owner_folder(rel_path):
    """The folder a file belongs to for the private-file rule: the game folder, or engine/MODULE."""
    parts = rel_path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    return parts[0]


def source_files(root, top):
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith("."))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def resolve(root, including, kind, target):
    """The repository path an include names, or None when it names a file outside the repository."""
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(os.path.dirname(including), target))
    candidates.append(target)
    for candidate in candidates:
        rel = os.path.normpath(candidate).replace(os.sep, "/")
        if rel.startswith("../"):
            continue
        if os.path.isfile(os.path.join(root, rel)):
            return rel
    # A quoted include of a missing file still tells where it points, so that a file not yet
    # generated, or one deleted while its includers stayed, cannot hide a wrong edge.
    if kind == '"':
        for candidate in reversed(candidates):
            rel = os.path.normpath(candidate).replace(os.sep, "/")
            first = rel.split("/")[0]
            if first != ".." and "/" in rel and os.path.isdir(os.path.join(root, first)):
                return rel
    return None


def includes(root, rel_path):
    try:
        with open(os.path.join(root, rel_path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE_LINE.match(line)
                if m:
                    yield number, m.group(1), m.group(2)
    except OSError as e:
        print(f"{rel_path}: cannot read: {e.strerror}", file=sys.stderr)


def check(root):
    problems = []
    edges = {}

    def report(rel_path, number, text):
        problems.append(f"{rel_path}:{number}: {text}")

    for rel_path in source_files(root, "engine"):
        parts = rel_path.split("/")
        module = parts[1] if len(parts) > 2 else None
        if module is not None and module not in ENGINE_LAYERS:
            report(rel_path, 1, f"engine module '{module}' has no layer: add it to ENGINE_LAYERS in "
                                f"scripts/check-layers.py")
            module = None
        for number, kind, target in includes(root, rel_path):
            dep = resolve(root, rel_path, kind, target)
            if dep is None:
                continue
            shown = f"{kind}{target}{'>' if kind == '<' else kind}"
            if not dep.startswith("engine/"):
                report(rel_path, number, f"includes {shown} from {dep.split('/')[0]}/: engine/ includes "
                                         f"nothing outside engine/")
                continue
            dep_parts = dep.split("/")
            dep_module = dep_parts[1] if len(dep_parts) > 2 else None
            if module is None or dep_module is None or dep_module == module:
                continue
            edges.setdefault(module, set()).add(dep_module)
            if dep_module not in ENGINE_LAYERS:
                continue  # reported on the module's own files
            if ENGINE_LAYERS.index(dep_module) > ENGINE_LAYERS.index(module):
                report(rel_path, number, f"includes {shown}: engine module '{module}' may not include "
                                         f"'{dep_module}', which is above it (layers, lowest first: "
                                         f"{' < '.join(ENGINE_LAYERS)})")

    for folder in GAME_FOLDERS:
        if not os.path.isdir(os.path.join(root, folder)):
            continue
        for rel_path in source_files(root, folder):
            for number, kind, target in includes(root, rel_path):
                dep = resolve(root, rel_path, kind, target)
                if dep is None or not is_private(dep) or owner_folder(dep) == folder:
                    continue
                shown = f"{kind}{target}{'>' if kind == '<' else kind}"
                report(rel_path, number, f"includes {shown}, a private file of {owner_folder(dep)}/ "
                                         f"(*Internal.h and detail/ files are for their own folder)")
    return problems, edges


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the repository to check (default: the one holding this script)")
    parser.add_argument("--print-edges", action="store_true",
                        help="also list which engine module includes which, to place a new module")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if not os.path.isdir(os.path.join(root, "engine")):
        print(f"check-layers: {root} has no engine/ folder", file=sys.stderr)
        return 2

    problems, edges = check(root)
    if args.print_edges:
        for module in sorted(edges):
            print(f"{module} -> {' '.join(sorted(edges[module]))}")
    for line in problems:
        print(line)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the module layers", file=sys.stderr)
        return 1
    print("check-layers: includes follow the module layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
