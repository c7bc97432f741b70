#!/usr/bin/env python3
"""Synthesises the game's sound effects into assets/audio/ as small 16-bit mono WAVs.

Run from anywhere: python3 scripts/make-sounds.py [--out DIR]
The output is the same on every run (fixed random seed), so the files can be committed.
"""

import argparse
import math
import os
import random
import struct
import wave

RATE = 22050


def envelope(n, attack, decay_power=1.0):
    """Fast attack, then a fall to silence over the rest of the sound."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            t = (i - a) / max(1, n - a)
            out.append((1.0 - t) ** decay_power)
    return out


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def lowpass(samples, amount):
    """One-pole low-pass; amount near 1 keeps more of the high end."""
    out, y = [], 0.0
    for s in samples:
        y += amount * (s - y)
        out.append(y)
    return out


def tone(freq_at, n, shape="sine"):
    out, phase = [], 0.0
    for i in range(n):
        phase += 2.0 * math.pi * freq_at(i / RATE) / RATE
        if shape == "square":
            out.append(1.0 if math.sin(phase) >= 0 else -1.0)
        elif shape == "triangle":
            out.append(2.0 / math.pi * math.asin(math.sin(phase)))
        else:
            out.append(math.sin(phase))
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def scale(samples, factors):
    return [s * f for s, f in zip(samples, factors)]


def gain(samples, g):
    return [s * g for s in samples]


def seconds(s):
    return int(s * RATE)


def shot(rng, length, body_freq, brightness, loud):
    n = seconds(length)
    crack = scale(lowpass(noise(rng, n), brightness), envelope(n, 0.002, 3.0))
    thump = scale(tone(lambda t: body_freq * (1.0 - 0.6 * min(1.0, t / length)), n), envelope(n, 0.001, 4.0))
    return gain(mix(crack, gain(thump, 0.8)), loud)


def impact(rng, length, brightness, ring_freq=0.0):
    n = seconds(length)
    hit = scale(lowpass(noise(rng, n), brightness), envelope(n, 0.001, 5.0))
    if ring_freq:
        ring = scale(tone(lambda t: ring_freq, n), envelope(n, 0.001, 2.0))
        hit = mix(hit, gain(ring, 0.35))
    return gain(hit, 0.8)


def grunt(rng, length, base):
    n = seconds(length)
    voice = tone(lambda t: base * (1.0 + 0.25 * math.sin(t * 18.0)) * (1.0 - 0.3 * t / length), n, "triangle")
    breath = lowpass(noise(rng, n), 0.25)
    return gain(scale(mix(voice, gain(breath, 0.4)), envelope(n, 0.02, 1.5)), 0.6)


def notes(sequence, note_len, shape="square", volume=0.35):
    out = []
    for freq in sequence:
        n = seconds(note_len)
        t = tone(lambda _t, f=freq: f, n, shape)
        out.extend(scale(t, envelope(n, 0.005, 1.2)))
    return gain(out, volume)


def click(rng, length, brightness, freq):
    n = seconds(length)
    return gain(mix(scale(lowpass(noise(rng, n), brightness), envelope(n, 0.0005, 6.0)),
                    scale(tone(lambda t: freq, n), envelope(n, 0.0005, 6.0))), 0.6)


def sweep(f0, f1, length, shape="sine", volume=0.4):
    n = seconds(length)
    return gain(scale(tone(lambda t: f0 + (f1 - f0) * t / length, n, shape), envelope(n, 0.005, 1.0)), volume)


def sounds(rng):
    c, e, g, c2, a, f, d = 523.25, 659.25, 783.99, 1046.5, 440.0, 349.23, 293.66
    return {
        "shot_pistol": shot(rng, 0.25, 180.0, 0.6, 0.9),
        "shot_rifle": shot(rng, 0.3, 120.0, 0.45, 1.0),
        "shot_sniper": shot(rng, 0.6, 80.0, 0.35, 1.0),
        "shot_ai": shot(rng, 0.22, 200.0, 0.5, 0.7),
        "impact_concrete": impact(rng, 0.18, 0.5),
        "impact_metal": impact(rng, 0.35, 0.8, 1750.0),
        "impact_wood": impact(rng, 0.2, 0.25, 320.0),
        "impact_body": impact(rng, 0.15, 0.12),
        "hurt_1": grunt(rng, 0.3, 190.0),
        "hurt_2": grunt(rng, 0.25, 230.0),
        "knockout": grunt(rng, 0.6, 150.0),
        "kill": notes([g, c2], 0.08, "triangle", 0.4),
        "pickup": sweep(600.0, 1400.0, 0.18, "triangle", 0.45),
        "ammo_pickup": mix(click(rng, 0.06, 0.7, 900.0), [0.0] * seconds(0.08) + click(rng, 0.06, 0.7, 1200.0)),
        "paint": mix(gain(lowpass(noise(rng, seconds(0.4)), 0.3), 0.3), sweep(300.0, 500.0, 0.4, "sine", 0.2)),
        "draw": mix(click(rng, 0.05, 0.8, 700.0), [0.0] * seconds(0.1) + click(rng, 0.08, 0.6, 450.0)),
        "clip_out": click(rng, 0.08, 0.5, 520.0),
        "clip_in": click(rng, 0.09, 0.7, 760.0),
        "slide_back": mix(click(rng, 0.05, 0.9, 1100.0), [0.0] * seconds(0.07) + click(rng, 0.07, 0.8, 1400.0)),
        "ui_click": click(rng, 0.04, 0.9, 1500.0),
        "win_jingle": notes([c, e, g, c2, g, c2], 0.14, "square", 0.3),
        "fail_jingle": notes([a, f, d, d * 0.75], 0.22, "triangle", 0.4),
    }


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    norm = min(1.0, 0.95 / peak)
    data = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * norm)) * 32767)) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "audio"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(20260)
    total = 0
    made = sounds(rng)
    for name, samples in made.items():
        path = os.path.join(args.out, name + ".wav")
        write(path, samples)
        total += os.path.getsize(path)
    print(f"wrote {len(made)} sounds, {total // 1024} KiB")


if __name__ == "__main__":
    main()
