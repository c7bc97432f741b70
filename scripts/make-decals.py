#!/usr/bin/env python3
"""Writes the painter's decal pictures and the bullet splat as small RGBA PNGs under
assets/textures/. The shapes are made from a fixed seed, so a rerun writes the same files.

Usage: make-decals.py [--out DIR]
"""

import argparse
import math
import os
import random

from pngfile import write_png

SIZE = 64


def picture(coverage, colour=(255, 255, 255), samples=4):
    """coverage(x, y) in -1..1 (y up) -> 0..1; antialiased by supersampling."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = ((px + (sx + 0.5) / samples) / SIZE) * 2 - 1
                    y = 1 - ((py + (sy + 0.5) / samples) / SIZE) * 2
                    total += max(0.0, min(1.0, coverage(x, y)))
            a = total / (samples * samples)
            row.append((colour[0], colour[1], colour[2], int(round(a * 255))))
        rows.append(row)
    return rows


def splat(seed, lobes=9):
    rng = random.Random(seed)
    radii = [0.45 + 0.25 * rng.random() for _ in range(lobes)]
    drops = [(rng.uniform(0, 2 * math.pi), rng.uniform(0.7, 0.92), rng.uniform(0.05, 0.1)) for _ in range(5)]

    def cover(x, y):
        r = math.hypot(x, y)
        a = math.atan2(y, x) / (2 * math.pi) * lobes
        i = int(math.floor(a)) % lobes
        f = a - math.floor(a)
        edge = radii[i] * (1 - f) + radii[(i + 1) % lobes] * f
        if r < edge:
            return 1.0
        for angle, dist, size in drops:
            dx, dy = x - math.cos(angle) * dist, y - math.sin(angle) * dist
            if math.hypot(dx, dy) < size:
                return 1.0
        return 0.0

    return cover


def brush(x, y):
    r = math.hypot(x, y)
    return (1 - r) * 1.6


def star(x, y):
    r = math.hypot(x, y)
    a = math.atan2(y, x)
    edge = 0.45 + 0.45 * (0.5 + 0.5 * math.cos(5 * a))
    return 1.0 if r < edge * 0.95 else 0.0


def ring(x, y):
    r = math.hypot(x, y)
    return 1.0 if 0.55 < r < 0.85 else 0.0


def heart(x, y):
    x, y = x * 1.25, y * 1.25 + 0.15
    v = (x * x + y * y - 1) ** 3 - x * x * y ** 3
    return 1.0 if v < 0 else 0.0


def arrow(x, y):
    if abs(x) < 0.18 and -0.85 < y < 0.2:
        return 1.0
    if y >= 0.1 and y < 0.85 and abs(x) < (0.85 - y) * 0.8:
        return 1.0
    return 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--out", default=os.path.join(root, "assets", "textures"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    shapes = {
        "decal_brush": picture(brush),
        "decal_splat": picture(splat(7)),
        "decal_star": picture(star),
        "decal_ring": picture(ring),
        "decal_heart": picture(heart, (235, 60, 90)),
        "decal_arrow": picture(arrow),
    }
    for name, rows in shapes.items():
        write_png(os.path.join(args.out, name + ".png"), rows)
        print("wrote", name)


if __name__ == "__main__":
    main()
