#!/usr/bin/env bash
# Builds the bundled adhan recordings in data/adhan from the monajat recording
# (GPL-2.0-or-later, see data/adhan/COPYRIGHT.monajat):
#   nabawi.mp3        the whole adhan
#   nabawi-short.mp3  the opening takbirs only, ending in a 2-second fade-out
# The short cut is found in the waveform: the takbirs are the first two phrases, so the
# cut falls in the second long pause after the voice starts.
# Usage: make-adhan-sounds.sh [source.ogg]   (needs gst-launch-1.0 and python3)
set -euo pipefail
# The shared assets folder sits beside the checkout.
src=$(realpath "${1:-$(dirname "$0")/../../shared/assets/adhan/athan.ogg}")
cd "$(dirname "$0")/.."
dest=data/adhan
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$dest"
gst-launch-1.0 -q filesrc location="$src" ! decodebin ! audioconvert ! audioresample \
  ! audio/x-raw,format=S16LE,rate=44100 ! wavenc ! filesink location="$work/full.wav"

python3 - "$work/full.wav" "$work/short.wav" <<'PY'
import array, math, sys, wave

WINDOW_S = 0.05     # analysis window
QUIET_DB = -24.0    # below this a window counts as a pause (the hall's echo keeps it above silence)
MIN_PAUSE_S = 0.4   # shorter dips are breaths inside a phrase
FADE_S = 2.0

src = wave.open(sys.argv[1], "rb")
rate, channels = src.getframerate(), src.getnchannels()
samples = array.array("h", src.readframes(src.getnframes()))
src.close()
if sys.byteorder != "little":
    samples.byteswap()

frames_per_window = int(rate * WINDOW_S)
levels = []
for start in range(0, len(samples) // channels, frames_per_window):
    chunk = samples[start * channels:(start + frames_per_window) * channels]
    rms = math.sqrt(sum(s * s for s in chunk) / len(chunk))
    levels.append(20 * math.log10(rms / 32768) if rms > 0 else -120.0)

onset = next(i for i, db in enumerate(levels) if db > QUIET_DB)
pauses, run_start = [], None
for i in range(onset, len(levels)):
    if levels[i] < QUIET_DB:
        run_start = i if run_start is None else run_start
    else:
        if run_start is not None and (i - run_start) * WINDOW_S >= MIN_PAUSE_S:
            pauses.append((run_start, i))
        run_start = None
if len(pauses) < 2:
    sys.exit("could not find the pause after the opening takbirs")

first, last = pauses[1]
quietest = min(range(first, last), key=lambda i: levels[i])
cut = quietest * frames_per_window
print(f"voice from {onset * WINDOW_S:.2f} s, takbirs end in the pause "
      f"{first * WINDOW_S:.2f}-{last * WINDOW_S:.2f} s, cut at {cut / rate:.2f} s")

short = samples[:cut * channels]
fade_frames = int(rate * FADE_S)
for f in range(max(0, cut - fade_frames), cut):
    gain = (cut - f) / fade_frames
    gain = gain * gain  # an ear-friendly curve: quick at first, gentle at the end
    for c in range(channels):
        short[f * channels + c] = int(short[f * channels + c] * gain)
if sys.byteorder != "little":
    short.byteswap()

out = wave.open(sys.argv[2], "wb")
out.setnchannels(channels)
out.setsampwidth(2)
out.setframerate(rate)
out.writeframes(short.tobytes())
out.close()
PY

encode() {  # <wav> <mp3>
  gst-launch-1.0 -q filesrc location="$1" ! wavparse ! audioconvert \
    ! lamemp3enc target=bitrate bitrate=96 cbr=true ! filesink location="$2"
}
encode "$work/full.wav" "$dest/nabawi.mp3"
encode "$work/short.wav" "$dest/nabawi-short.mp3"
if [ -f "$(dirname "$src")/COPYRIGHT.monajat" ]; then
  install -m 644 "$(dirname "$src")/COPYRIGHT.monajat" "$dest/COPYRIGHT.monajat"
fi
ls -l "$dest"
