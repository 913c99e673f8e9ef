#!/usr/bin/env python3
"""Synthesizes the sound effects and the music of the bundled game
"tarnwick" into modules/tarnwick/sounds/ and modules/tarnwick/music/ as
WAV files, from plain tones with envelopes; only the standard library is
used (the `wave` module writes the files), so they can be made again
anywhere with `python3 scripts/make_game_sounds.py`. The output is
deterministic (the noise comes from a seeded generator).

The effects are the ones the game's scripts play with sound(): a jump, a
coin picked up, a beetle stomped, a splash, the hero's death, a checkpoint
reached and a spring. The music is one looping tune for each group of
levels, played with music(): the title and the ending, the meadow levels,
the tarn and the heights, the cave."""

import math
import os
import random
import struct
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULE = os.path.join(ROOT, "modules", "tarnwick")
RATE = 22050
# Music at half the rate: the tunes are long and low, and a quarter of the
# size is worth more than the treble they lose.
MUSIC_RATE = 11025


def write(path, samples, rate=RATE):
    """Mono 16-bit samples (floats from -1 to 1) to a WAV file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 30000)) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    print("wrote %s" % os.path.relpath(path, ROOT))


def square(phase):
    return 1.0 if phase % 1.0 < 0.5 else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def sine(phase):
    return math.sin(2 * math.pi * phase)


def sweep(seconds, f0, f1, wave_fn=square, volume=0.5, attack=0.005, rate=RATE):
    """A tone gliding from f0 to f1 Hz (exponentially), fading out."""
    n = int(seconds * rate)
    out, phase = [], 0.0
    for i in range(n):
        t = i / n
        f = f0 * (f1 / f0) ** t
        phase += f / rate
        env = min(1.0, i / (attack * rate + 1)) * (1 - t) ** 1.5
        out.append(volume * env * wave_fn(phase))
    return out


def noise(seconds, volume=0.5, smooth=0.0, seed=1, rate=RATE):
    """Noise fading out; smooth (0 to 1) takes its high end away."""
    rng = random.Random(seed)
    n = int(seconds * rate)
    out, last = [], 0.0
    for i in range(n):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(volume * (1 - i / n) ** 2 * last)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def then(*parts):
    out = []
    for p in parts:
        out += p
    return out


def effects():
    return {
        "jump": sweep(0.16, 300, 700, square, 0.25),
        "coin": then(sweep(0.06, 988, 988, square, 0.25), sweep(0.22, 1319, 1319, square, 0.25)),
        "stomp": mix(sweep(0.14, 220, 60, triangle, 0.7), noise(0.08, 0.4, 0.5, seed=2)),
        "splash": mix(noise(0.5, 0.6, 0.7, seed=3), sweep(0.3, 500, 150, sine, 0.2)),
        "death": then(sweep(0.15, 600, 500, square, 0.3), sweep(0.15, 450, 380, square, 0.3),
                      sweep(0.5, 340, 90, square, 0.3)),
        "checkpoint": then(*(sweep(0.1, f, f, triangle, 0.5) for f in (523, 659, 784)), sweep(0.3, 1047, 1047,
                                                                                             triangle, 0.5)),
        "spring": mix(sweep(0.35, 180, 900, triangle, 0.5), sweep(0.35, 182, 910, square, 0.12)),
    }


NOTE = {n: i for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def freq(name):
    """A note such as "A4" or "F#3" to its frequency; "-" is a rest."""
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((NOTE[pitch] - 9) / 12 + octave - 4)


def voice(notes, beat, wave_fn, volume, rate=MUSIC_RATE):
    """A line of notes, each a beat long (a "name*k" note k beats), with a
    short attack and a decay, so that repeated notes are heard apart."""
    out = []
    for note in notes.split():
        name, _, k = note.partition("*")
        n = int(beat * (int(k) if k else 1) * rate)
        if name == "-":
            out += [0.0] * n
            continue
        f, phase = freq(name), 0.0
        for i in range(n):
            phase += f / rate
            env = min(1.0, i / (0.01 * rate)) * math.exp(-2.5 * i / n)
            out.append(volume * env * wave_fn(phase))
    return out


# Each tune: the beat in seconds, then its lines (notes, waveform, volume).
# A tune loops, so each line's beats add up to the same length.
TUNES = {
    "home": (0.3, [
        ("C5 E5 G5 E5 F5 A5 G5*2 E5 G5 C6 G5 A5 F5 E5*2 D5 F5 A5 F5 G5 E5 C5*2 E5 D5 C5 D5 E5*2 C5*2", triangle,
         0.3),
        ("C3*4 F3*4 C3*4 G3*4 D3*4 C3*4 G2*4 C3*4", sine, 0.35),
    ]),
    "meadow": (0.2, [
        ("G4 A4 B4 D5 B4 A4 G4 - E4 G4 A4 B4 A4*2 - - G4 A4 B4 D5 E5 D5 B4 - A4 B4 A4 F#4 G4*2 - -", square, 0.12),
        ("G2*2 D3*2 G2*2 D3*2 C3*2 G3*2 D3*2 A2*2 G2*2 D3*2 E3*2 B2*2 C3*2 D3*2 G2*4", triangle, 0.4),
    ]),
    "heights": (0.22, [
        ("A4 C5 E5 A5 G5 E5 C5 D5 E5*2 - C5 D5 E5 G5 F5 E5 D5 C5 D5 B4 G4 A4*4 - -", square, 0.11),
        ("A2*2 E3*2 A2*2 E3*2 F2*2 C3*2 G2*2 D3*2 A2*2 E3*2 F2*2 G2*2 A2*4", triangle, 0.4),
    ]),
    "cave": (0.4, [
        ("E4*2 - G4 F#4*2 - D4 E4*3 - B3*2 - D4 E4*4", sine, 0.3),
        ("E2*4 C2*4 D2*4 B1*4 E2*4", triangle, 0.4),
    ]),
}


def tune(beat, lines):
    return mix(*(voice(notes, beat, wave_fn, volume) for notes, wave_fn, volume in lines))


def main():
    for name, samples in effects().items():
        write(os.path.join(MODULE, "sounds", name + ".wav"), samples)
    for name, (beat, lines) in TUNES.items():
        write(os.path.join(MODULE, "music", name + ".wav"), tune(beat, lines), MUSIC_RATE)


if __name__ == "__main__":
    main()
