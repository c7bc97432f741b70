#!/usr/bin/env python3
"""Writes the robustness fixtures that are too big to keep in the repository.

    make-fixtures.py [--out DIR] [--taps N] [--streetpaint BINARY] [--fifo]

Every file is written into DIR (by default this folder). With --streetpaint the damaged
navigation cache is made too: the program bakes a scene's mesh into DIR/navcache-flipped/
and one bit of the cached body is flipped. With --fifo, script-fifo.json is made as a FIFO
(git cannot hold one).
"""

import argparse
import glob
import json
import os
import subprocess
import sys


def nested(depth, leaf='"x"'):
    """An array nested `depth` levels deep around `leaf`, as JSON text."""
    return "[" * depth + leaf + "]" * depth


def deep_children(depth):
    # Built from the inside out: json.dumps would recurse as deep as the file.
    text = '{"name": "Leaf"}'
    for level in range(depth - 1, -1, -1):
        text = '{"name": "N%d", "children": [%s]}' % (level, text)
    return '{"objects": [%s]}\n' % text


def many_taps(count):
    # All on one frame: every one of them leaves a release due on the next frame.
    names = ["Jump", "Fire1", "Fire2", "Fire3"]
    events = []
    for i in range(count):
        kind = i % 4
        if kind == 0:
            events.append({"frame": 1, "tap": names[i % 3]})
        elif kind == 1:
            events.append({"frame": 1, "hold": names[(i + 1) % 4], "frames": 1})
        elif kind == 2:
            events.append({"frame": 1, "click": [640, 360]})
        else:
            events.append({"frame": 1, "key": "R"})
    return json.dumps({"events": events}, separators=(",", ":")) + "\n"


def fixtures(taps):
    # Deep enough to overflow an 8 MB stack in the Debug build and the sanitizer build alike.
    deep = 100000
    return {
        "scene-deep-children.json": deep_children(10000),
        "scene-deep-reference.json": '{"objects": [{"name": "Lamp", "id": "lamp"}, {"name": "Tower", '
        '"components": [{"type": "Pinger", "target": %s}]}]}\n' % nested(deep),
        "script-deep-event.json": '{"events": [{"frame": 1, "tap": %s}]}\n' % nested(deep),
        "input-deep-axes.json": '{"axes": {"Horizontal": {"positive": %s}}}\n' % nested(deep),
        "physics-deep-materials.json": '{"materials": {"Deep": %s}}\n' % nested(deep, "{}"),
        "animation-deep-layers.json": '{"layers": [%s]}\n' % nested(deep, "{}"),
        "script-many-taps.json": many_taps(taps),
    }


def flipped_navcache(binary, out):
    data = os.path.join(out, "navcache-flipped")
    for old in glob.glob(os.path.join(data, "navcache", "*.navmesh")):
        os.remove(old)
    subprocess.run([binary, "--headless", "--scene", "PhysicsDemo", "--frames", "1", "--data-dir", data],
                   check=True, stdout=subprocess.DEVNULL)
    caches = glob.glob(os.path.join(data, "navcache", "*.navmesh"))
    if len(caches) != 1:
        sys.exit("make-fixtures.py: expected one baked mesh in %s, found %d" % (data, len(caches)))
    with open(caches[0], "r+b") as f:
        # The file header (magic, version, key, size, checksum) is 28 bytes; Detour's tile
        # header follows, and its 9th int is maxLinkCount. Its top bit of the second byte
        # turns a few dozen links into some 32,000, which Detour would trust and lay out past
        # the end of the tile's buffer.
        offset = 28 + 8 * 4 + 1
        f.seek(offset)
        byte = f.read(1)[0]
        f.seek(offset)
        f.write(bytes([byte ^ 0x80]))
    return caches[0]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=here)
    parser.add_argument("--taps", type=int, default=100000, help="events in script-many-taps.json")
    parser.add_argument("--streetpaint", help="the program, to bake and damage a navigation cache")
    parser.add_argument("--fifo", action="store_true", help="also make script-fifo.json as a FIFO")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    for name, text in fixtures(args.taps).items():
        with open(os.path.join(args.out, name), "w") as f:
            f.write(text)
        print("wrote %s (%d bytes)" % (name, len(text)))
    if args.fifo:
        for name in ("script-fifo.json", "physics-fifo.json"):
            fifo = os.path.join(args.out, name)
            if os.path.exists(fifo):
                os.remove(fifo)
            os.mkfifo(fifo)
            print("made the FIFO %s" % name)
    if args.streetpaint:
        print("damaged the cached mesh %s" % flipped_navcache(args.streetpaint, args.out))


if __name__ == "__main__":
    main()
