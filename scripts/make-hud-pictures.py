#!/usr/bin/env python3
"""Draws the HUD's small pictures (the crosshair, the characters' portraits, the guns' icons) into assets/textures/ as PNGs.

Run from anywhere: python3 scripts/make-hud-pictures.py [--out DIR]
The HUD tints these pictures, so what should take the tint is white and the outline that
keeps them readable on any background is black.
"""

import argparse
import os

from pngfile import write_png


def crosshair(size=64):
    """Four arms with a gap in the middle and a centre dot, each ringed by a dark outline."""
    c = (size - 1) / 2.0
    arm_half = 2.0     # half thickness of an arm, pixels
    gap = 7.0          # from the centre to where the arms start
    dot = 2.2          # radius of the centre dot
    outline = 1.6

    def inside(x, y, grow):
        dx, dy = abs(x - c), abs(y - c)
        if (dx * dx + dy * dy) ** 0.5 <= dot + grow:
            return True
        horizontal = dy <= arm_half + grow and gap - grow <= dx <= c - 1 + grow
        vertical = dx <= arm_half + grow and gap - grow <= dy <= c - 1 + grow
        return horizontal or vertical

    pixels = []
    for y in range(size):
        for x in range(size):
            # Four samples a pixel for soft edges.
            white = dark = 0
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                px, py = x + sx - 0.5, y + sy - 0.5
                if inside(px, py, 0.0):
                    white += 1
                elif inside(px, py, outline):
                    dark += 1
            covered = white + dark
            if covered == 0:
                pixels.append((0, 0, 0, 0))
                continue
            level = round(255 * white / covered)
            alpha = round(255 * (white + dark * 0.7) / 4)
            pixels.append((level, level, level, alpha))
    return size, pixels


# The six playable characters: backdrop, shirt and skin of each portrait.
PORTRAITS = {
    "CoolYorn": ((46, 78, 140), (40, 110, 220), (236, 196, 160)),
    "Jacob": ((120, 52, 52), (200, 50, 50), (214, 170, 130)),
    "Nibu": ((46, 110, 70), (60, 170, 90), (150, 104, 72)),
    "Chang": ((110, 84, 30), (230, 170, 40), (240, 206, 168)),
    "Bruce": ((70, 60, 110), (120, 90, 200), (200, 150, 110)),
    "SacredBilly": ((40, 40, 46), (90, 90, 100), (226, 184, 150)),
}


def portrait(backdrop, shirt, skin, size=128):
    """Head and shoulders on a backdrop that darkens towards the bottom."""
    pixels = []
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / size, (y + 0.5) / size
            shade = 1.0 - 0.35 * v
            colour = tuple(int(c * shade) for c in backdrop)
            # Shoulders: an ellipse cut by the bottom edge.
            if ((u - 0.5) / 0.42) ** 2 + ((v - 1.05) / 0.36) ** 2 <= 1.0:
                colour = shirt
            # Neck, then the head.
            elif abs(u - 0.5) < 0.08 and 0.55 < v < 0.75:
                colour = tuple(int(c * 0.85) for c in skin)
            elif ((u - 0.5) / 0.2) ** 2 + ((v - 0.42) / 0.24) ** 2 <= 1.0:
                colour = skin
            pixels.append(colour + (255,))
    return size, pixels


# Side views of the guns for the HUD's gun box, as boxes on a 256 x 96 picture (x right,
# y down): body parts of each gun. The HUD shows them white on its dark box.
GUN_W, GUN_H = 256, 96
RIFLE = [(40, 38, 200, 52), (200, 42, 236, 48), (8, 40, 44, 62), (96, 52, 112, 84), (130, 52, 146, 72)]
GUNS = {
    "Deagle": [(70, 30, 190, 52), (70, 52, 110, 86), (130, 52, 150, 62), (186, 34, 196, 46)],
    "G36": RIFLE + [(90, 24, 170, 36), (124, 30, 132, 38)],
    "ACR": RIFLE + [(60, 32, 190, 38), (120, 52, 180, 58)],
    "M4": RIFLE + [(100, 28, 120, 38), (180, 34, 190, 42)],
    "Sniper": [(20, 40, 196, 52), (196, 43, 250, 48), (4, 40, 40, 64), (110, 52, 124, 82), (80, 22, 170, 34),
               (96, 34, 104, 40), (150, 34, 158, 40)],
}


def gun_icon(boxes, width=GUN_W, height=GUN_H):
    """White boxes with a soft dark rim, on transparent."""
    pixels = []
    for y in range(height):
        for x in range(width):
            inside = any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in boxes)
            near = any(x0 - 2 <= x < x1 + 2 and y0 - 2 <= y < y1 + 2 for x0, y0, x1, y1 in boxes)
            if inside:
                pixels.append((255, 255, 255, 255))
            elif near:
                pixels.append((0, 0, 0, 150))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def rows_of(pixels, width):
    """A flat list of pixels, cut into rows of `width`."""
    return [pixels[i:i + width] for i in range(0, len(pixels), width)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "textures"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    size, pixels = crosshair()
    write_png(os.path.join(args.out, "Crosshair.png"), rows_of(pixels, size))
    for name, (backdrop, shirt, skin) in PORTRAITS.items():
        size, pixels = portrait(backdrop, shirt, skin)
        write_png(os.path.join(args.out, "Portrait_%s.png" % name), rows_of(pixels, size))
    for name, boxes in GUNS.items():
        write_png(os.path.join(args.out, "Icon_%s.png" % name), rows_of(gun_icon(boxes), GUN_W))


if __name__ == "__main__":
    main()
