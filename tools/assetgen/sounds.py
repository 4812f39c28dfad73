"""Sound effects and the background loop, synthesised here and encoded to MP3.

numpy makes the waveforms, sox adds the room (reverb) and lame encodes. Every
random choice is seeded, and the encoders get fixed settings, so a rebuild
writes the same files.
"""
import os
import subprocess
import tempfile
import wave

import numpy as np

from .common import asset_path, ensure_dir

RATE = 44100


def _t(seconds):
    return np.arange(int(RATE * seconds)) / RATE


def env(n, attack, decay, sustain=0.0, release=0.0, total=None):
    """Attack/exponential-decay envelope over n samples (times in seconds)."""
    t = np.arange(n) / RATE
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    d = sustain + (1 - sustain) * np.exp(-np.maximum(t - attack, 0) / max(decay, 1e-4))
    e = a * d
    if release > 0:
        end = n / RATE
        e *= np.clip((end - t) / release, 0, 1)
    return e


def note_freq(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def bell(freq, seconds, bright=1.0):
    t = _t(seconds)
    n = len(t)
    out = np.zeros(n)
    # Slightly inharmonic partials give the glassy chime of a collected card.
    for ratio, amp, dec in ((1.0, 1.0, 0.9), (2.01, 0.45 * bright, 0.45), (3.0, 0.22 * bright, 0.25),
                            (4.17, 0.12 * bright, 0.15), (5.43, 0.06 * bright, 0.1)):
        out += amp * np.sin(2 * np.pi * freq * ratio * t) * np.exp(-t / (dec * seconds))
    return out * env(n, 0.002, seconds)


def pluck(freq, seconds):
    t = _t(seconds)
    n = len(t)
    out = np.zeros(n)
    for k in range(1, 7):
        out += np.sin(2 * np.pi * freq * k * t) / k ** 1.6 * np.exp(-t * (2.5 + k * 1.6))
    return out * env(n, 0.004, 10.0)


def noise(seconds, seed):
    return np.random.default_rng(seed).standard_normal(int(RATE * seconds))


def lowpass(x, cutoff):
    a = np.exp(-2 * np.pi * cutoff / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc = (1 - a) * v + a * acc
        y[i] = acc
    return y


def bandpass(x, lo, hi):
    return lowpass(x, hi) - lowpass(x, lo)


def mix_at(dst, src, start):
    i = int(start * RATE)
    end = min(len(dst), i + len(src))
    dst[i:end] += src[:end - i]
    return dst


def normalize(x, peak=0.89):
    m = np.max(np.abs(x))
    return x * (peak / m) if m > 0 else x


def flick(seed, seconds=0.09):
    n = noise(seconds, seed)
    x = bandpass(n, 1800, 7000) * env(len(n), 0.001, 0.018)
    thump = np.sin(2 * np.pi * 180 * _t(seconds)) * env(len(n), 0.001, 0.02) * 0.5
    return x + thump


# ---------------------------------------------------------------------------


def s_button():
    t = _t(0.09)
    x = np.sin(2 * np.pi * 1250 * t) * env(len(t), 0.001, 0.018)
    x += np.sin(2 * np.pi * 2500 * t) * env(len(t), 0.001, 0.008) * 0.4
    return x


def s_right():
    t = _t(0.16)
    body = np.sin(2 * np.pi * (220 - 80 * t) * t) * env(len(t), 0.001, 0.04)
    tap = bandpass(noise(0.16, 3), 1500, 6000) * env(len(t), 0.0005, 0.01) * 0.7
    return body + tap


def s_wrong():
    out = np.zeros(int(RATE * 0.42))
    for start, f in ((0.0, 196.0), (0.16, 155.6)):
        t = _t(0.24)
        sq = np.sign(np.sin(2 * np.pi * f * t)) * 0.6 + np.sin(2 * np.pi * f * 2 * t) * 0.2
        mix_at(out, lowpass(sq, 1400) * env(len(t), 0.005, 0.12, release=0.04), start)
    return out


def s_sweep(f0, f1, seconds=0.26):
    t = _t(seconds)
    f = f0 + (f1 - f0) * (t / seconds) ** 0.8
    phase = 2 * np.pi * np.cumsum(f) / RATE
    tone = np.sin(phase) * 0.6 + np.sin(phase * 2) * 0.15
    air = bandpass(noise(seconds, 11 if f1 > f0 else 12), 900, 5000) * 0.25
    return (tone + air) * np.sin(np.pi * np.clip(t / seconds, 0, 1)) ** 1.5


def s_collect(k):
    # Pentatonic steps upward: a combo climbs the scale and starts again after ten.
    steps = [0, 2, 4, 7, 9, 12, 14, 16, 19, 21]
    f = note_freq(72 + steps[k - 1])
    out = np.zeros(int(RATE * 0.7))
    mix_at(out, bell(f, 0.65), 0)
    mix_at(out, bell(f * 1.5, 0.45, 0.6) * 0.35, 0.045)
    return out


def s_collect_chord():
    out = np.zeros(int(RATE * 0.9))
    for i, m in enumerate((79, 84, 88, 91)):
        mix_at(out, bell(note_freq(m), 0.7) * (0.8 - i * 0.1), i * 0.05)
    return out


def s_arrangement():
    out = np.zeros(int(RATE * 1.1))
    for i, m in enumerate((72, 76, 79, 84, 88, 91, 96)):
        mix_at(out, bell(note_freq(m), 0.5, 0.8) * 0.7, i * 0.06)
    sparkle = bandpass(noise(1.1, 21), 5000, 12000) * env(int(RATE * 1.1), 0.25, 0.35) * 0.12
    return out + sparkle


def s_recycling():
    n = noise(0.6, 31)
    t = _t(0.6)
    sweep = bandpass(n, 300, 2500) * np.sin(np.pi * t / 0.6) ** 2
    return sweep


def s_licensing():
    out = np.zeros(int(RATE * 0.2))
    mix_at(out, flick(41, 0.12), 0)
    return out


def s_start():
    out = np.zeros(int(RATE * 1.0))
    r = np.random.default_rng(51)
    tpos = 0.0
    for i in range(16):
        mix_at(out, flick(60 + i, 0.08) * (0.6 + 0.4 * r.random()), tpos)
        tpos += 0.04 + 0.02 * r.random()
    return out


def s_win():
    out = np.zeros(int(RATE * 2.6))

    def brass(f, seconds):
        t = _t(seconds)
        saw = sum(np.sin(2 * np.pi * f * k * t) / k for k in range(1, 9))
        vib = 1 + 0.004 * np.sin(2 * np.pi * 5.5 * t)
        saw = sum(np.sin(2 * np.pi * f * k * t * vib) / k for k in range(1, 9))
        return lowpass(saw, 2600) * env(len(t), 0.02, seconds * 0.8, 0.6, release=0.15)

    for i, m in enumerate((67, 72, 76)):
        mix_at(out, brass(note_freq(m), 0.22) * 0.5, i * 0.16)
    for m in (72, 76, 79, 84):
        mix_at(out, brass(note_freq(m), 1.6) * 0.35, 0.5)
    for i, m in enumerate((84, 88, 91, 96)):
        mix_at(out, bell(note_freq(m), 0.9) * 0.25, 0.55 + i * 0.07)
    return out


# ---------------------------------------------------------------------------
# Background loop: four bars of gentle chords, twice, 64 bpm.

BPM = 64.0
BEAT = 60.0 / BPM


def pad(freqs, seconds):
    t = _t(seconds)
    out = np.zeros(len(t))
    for f in freqs:
        for det in (-0.12, 0.12):
            out += np.sin(2 * np.pi * (f + det) * t) + 0.25 * np.sin(2 * np.pi * (2 * f + det) * t)
    e = np.minimum(1, t / 1.2) * np.minimum(1, (seconds - t) / 1.2)
    return out * e / len(freqs)


def background_loop():
    chords = [
        (48, [60, 64, 67, 71]),  # Cmaj7
        (45, [57, 60, 64, 67]),  # Am7
        (41, [57, 60, 64, 65]),  # Fmaj7
        (43, [55, 59, 62, 64]),  # G6
        (48, [60, 64, 67, 71]),
        (52, [59, 62, 64, 68]),  # E7 (sus colour)
        (45, [57, 60, 64, 67]),
        (41, [53, 57, 60, 64]),  # Fmaj7 low
        (50, [57, 62, 65, 69]),  # Dm7
        (43, [55, 59, 62, 65]),  # G7
        (48, [60, 64, 67, 71]),
        (41, [57, 60, 64, 65]),
    ]
    bar = 4 * BEAT
    total = bar * len(chords)
    n = int(RATE * total)
    loop = np.zeros(n)
    r = np.random.default_rng(77)
    arp_pattern = [0, 2, 1, 3, 2, 1, 3, 2]
    for bi, (bass, notes) in enumerate(chords):
        start = bi * bar
        freqs = [note_freq(m) for m in notes]
        # The pad is rendered into a buffer longer than the bar and wrapped, so the loop point is seamless.
        p = pad(freqs, bar + 1.2) * 0.16
        seg = np.zeros(n)
        mix_at(seg, p, start)
        tail = int(RATE * (start + bar + 1.2)) - n
        if tail > 0:
            seg[:tail] += p[len(p) - tail:]
        loop += seg
        mix_at(loop, pluck(note_freq(bass), bar * 0.9) * 0.32, start)
        for k in range(8):
            m = notes[arp_pattern[k]] + 12
            if r.random() < 0.18:
                continue
            mix_at(loop, pluck(note_freq(m), 1.4) * (0.12 + 0.04 * r.random()), start + k * BEAT / 2)
        if bi % 2 == 1:
            mix_at(loop, bell(note_freq(notes[3] + 24), 1.6, 0.4) * 0.05, start + 2 * BEAT)
    return loop


# ---------------------------------------------------------------------------


def _write_wav(path, samples, channels=1):
    data = np.clip(samples, -1, 1)
    pcm = (data * 32767).astype("<i2")
    with wave.open(path, "wb") as f:
        f.setnchannels(channels)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(pcm.tobytes())


def encode(samples, out_name, reverb=None, stereo=False, bitrate=96, loop_wrap=False):
    out_path = asset_path(out_name)
    ensure_dir(out_path)
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "raw.wav")
        wet = os.path.join(tmp, "wet.wav")
        if loop_wrap:
            # Two copies through the reverb, keep the second: its start already
            # carries the first copy's tail, just as it will when it loops.
            samples = np.concatenate([samples, samples])
        _write_wav(raw, normalize(samples, 0.8))
        cmd = ["sox", "-D", raw, "-c", "2" if stereo else "1", wet]
        if reverb:
            cmd += ["reverb"] + [str(v) for v in reverb]
        cmd += ["gain", "-n", "-1.5"]
        subprocess.run(cmd, check=True, capture_output=True)
        if loop_wrap:
            half = os.path.join(tmp, "half.wav")
            with wave.open(wet, "rb") as f:
                frames = f.getnframes()
            subprocess.run(["sox", "-D", wet, half, "trim", "%ds" % (frames // 2), "%ds" % (frames // 2)],
                           check=True, capture_output=True)
            wet = half
        subprocess.run(["lame", "--silent", "-b", str(bitrate), "-q", "2", "-m", "j" if stereo else "m",
                        "--noreplaygain", wet, out_path], check=True, capture_output=True)


EFFECTS = {
    "sound/Arrangement.mp3": (s_arrangement, (30, 50, 60)),
    "sound/Licensing.mp3": (s_licensing, None),
    "sound/Recycling.mp3": (s_recycling, (20,)),
    "sound/Right.mp3": (s_right, None),
    "sound/Win.mp3": (s_win, (40, 50, 70)),
    "sound/Wrong.mp3": (s_wrong, None),
    "sound/Button.mp3": (s_button, None),
    "sound/Tip_close.mp3": (lambda: s_sweep(900, 380), (15,)),
    "sound/Tip_open.mp3": (lambda: s_sweep(380, 900), (15,)),
    "sound/Collect.mp3": (s_collect_chord, (30, 50, 50)),
    "sound/Start.mp3": (s_start, (10,)),
}
for _k in range(1, 11):
    EFFECTS["sound/score_collect_%d.mp3" % _k] = ((lambda k=_k: s_collect(k)), (30, 50, 50))


def write_all():
    for name, (make, reverb) in EFFECTS.items():
        x = make()
        if reverb:
            x = np.concatenate([x, np.zeros(int(RATE * 0.25))])
        encode(x, name, reverb=reverb)
    loop = background_loop()
    encode(loop, "sound/background.mp3", reverb=(50, 50, 80, 100, 20), stereo=True, bitrate=112, loop_wrap=True)
    return sorted(EFFECTS) + ["sound/background.mp3"]
