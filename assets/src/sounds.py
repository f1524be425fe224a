"""Synthesises the four sounds as 8-bit unsigned mono WAVE files at 22050 Hz.

    python3 assets/src/sounds.py OUT_DIR

54 tile click, 55 button, 56 refusal, 57 menu choice. The sample counts are fixed
by the game; the noise comes from a fixed generator, so every run writes the same bytes.
"""

import math
import os
import struct
import sys

RATE = 22050
LENGTHS = {54: 2484, 55: 2484, 56: 1940, 57: 4609}
PEAK = 0.42  # of full scale: audible, never harsh


class Noise:
    def __init__(self, seed):
        self.s = seed

    def __call__(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.s >> 8) / float(1 << 23) - 1.0


def bandpass(signal, freq, q):
    """Two-pole resonator (the usual biquad band-pass, 0 dB peak)."""
    w = 2 * math.pi * freq / RATE
    alpha = math.sin(w) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in signal:
        y = (b0 * x + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def env(i, attack, tau):
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    return a * math.exp(-t / tau)


def tick(n):
    """A soft wooden tick: a short band of noise around 2.4 kHz and a small knock under it."""
    rnd = Noise(54)
    burst = [rnd() * env(i, 0.0004, 0.004) for i in range(n)]
    s = bandpass(burst, 2400, 2.5)
    return [s[i] * 2.2 + 0.35 * math.sin(2 * math.pi * 880 * i / RATE) * env(i, 0.0005, 0.007)
            for i in range(n)]


def clack(n):
    """A deeper clack: two close knocks, noise around 1.2 kHz over a 330 Hz thump."""
    rnd = Noise(55)
    out = [0.0] * n
    for start, gain in ((0, 1.0), (int(0.016 * RATE), 0.7)):
        burst = [rnd() * env(i, 0.0003, 0.006) for i in range(n - start)]
        s = bandpass(burst, 1200, 2.0)
        for i, v in enumerate(s):
            thump = 0.5 * math.sin(2 * math.pi * 330 * i / RATE) * env(i, 0.0006, 0.012)
            out[start + i] += gain * (v * 2.0 + thump)
    return out


def bonk(n):
    """A short low refusal: two soft notes going down, the first ringing under the second."""
    split = int(0.036 * RATE)
    release = int(0.010 * RATE)
    out = []
    p1 = p2 = 0.0
    for i in range(n):
        p1 += 2 * math.pi * 233.0 * (1 - 0.04 * min(i, split) / split) / RATE
        tone1 = math.sin(p1) + 0.3 * math.sin(2 * p1) + 0.12 * math.sin(3 * p1)
        e1 = env(i, 0.002, 0.03)
        if i > split:
            k = min(1.0, (i - split) / release)
            e1 *= 0.5 + 0.5 * math.cos(math.pi * k)
        v = e1 * tone1
        if i >= split:
            j = i - split
            p2 += 2 * math.pi * 175.0 * (1 - 0.05 * j / (n - split)) / RATE
            v += env(j, 0.004, 0.03) * (math.sin(p2) + 0.3 * math.sin(2 * p2) + 0.12 * math.sin(3 * p2))
        out.append(v)
    return out


def chime(n):
    """A little bell: a high partial with two inharmonic ones that die away faster."""
    out = []
    for i in range(n):
        t = i / RATE
        a = min(1.0, t / 0.002)
        v = (math.sin(2 * math.pi * 1318.5 * t) * math.exp(-t / 0.09)
             + 0.45 * math.sin(2 * math.pi * 1318.5 * 2.76 * t) * math.exp(-t / 0.045)
             + 0.22 * math.sin(2 * math.pi * 1318.5 * 5.40 * t) * math.exp(-t / 0.02)
             + 0.3 * math.sin(2 * math.pi * 659.25 * t) * math.exp(-t / 0.12))
        out.append(a * v)
    return out


def finish(samples):
    """Scale to the peak, fade both ends to silence and convert to unsigned bytes."""
    top = max(abs(v) for v in samples) or 1.0
    n = len(samples)
    fade_in, fade_out = int(0.0015 * RATE), int(0.004 * RATE)
    out = bytearray()
    for i, v in enumerate(samples):
        g = 1.0
        if i < fade_in:
            g = 0.5 - 0.5 * math.cos(math.pi * i / fade_in)
        k = n - 1 - i
        if k < fade_out:
            g *= 0.5 - 0.5 * math.cos(math.pi * k / fade_out)
        x = int(math.floor(v / top * PEAK * g * 127 + 0.5))
        out.append(128 + max(-127, min(127, x)))
    return bytes(out)


def wave(data):
    """A canonical 44-byte header, then the samples (and the pad byte RIFF wants after an odd chunk)."""
    pad = b"\x80" if len(data) % 2 else b""
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 1, RATE, RATE, 1, 8)
    body = b"WAVE" + fmt + struct.pack("<4sI", b"data", len(data)) + data + pad
    return struct.pack("<4sI", b"RIFF", len(body)) + body


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for sid, make in ((54, tick), (55, clack), (56, bonk), (57, chime)):
        data = finish(make(LENGTHS[sid]))
        assert len(data) == LENGTHS[sid]
        with open(os.path.join(out_dir, "%d.wav" % sid), "wb") as f:
            f.write(wave(data))


if __name__ == "__main__":
    main()
