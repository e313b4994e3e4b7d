#!/usr/bin/env bash
# Memory and CPU of adhan playback, measured with /proc and /usr/bin/time.
#   1. a small driver linked against the app's audio output plays the 30-second short adhan
#      into "fakesink sync=true": resident memory idle / while playing, CPU time for the whole file;
#      then the heap over 500 short sounds played through the app's audio thread;
#   2. the same file through gst-launch playbin with each MP3 decoder preferred in turn,
#      to show what choosing mpg123 over libav saves;
#   3. when the app is built: the host process idle and playing (bench/audio_host.py).
# Usage: bench/audio.sh [build dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
file=data/adhan/nabawi-short.mp3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cmake --build "$build" -j2 --target bench_audio_player >/dev/null
cp "$build/bench/audio_player" "$out/audio_player"

export NORAVEL_AUDIO_SINK="fakesink sync=true"
echo "== app audio output, $file into fakesink sync=true"
/usr/bin/time -v "$out/audio_player" "$file" 2>"$out/time.txt" | sed 's/^/  /'
grep -E 'Elapsed \(wall|User time|System time|Maximum resident' "$out/time.txt" | sed 's/^\s*/  /'

echo "== the same file started and stopped 500 more times"
"$out/audio_player" "$file" 500 | grep -E 'more_sounds' | sed 's/^/  /'

echo "== heap after playing a 0.1-second sound to its end 500 times through the audio thread"
gst-launch-1.0 -q audiotestsrc num-buffers=4 samplesperbuffer=1102 ! audio/x-raw,rate=44100,channels=2 \
  ! lamemp3enc ! filesink location="$out/tiny.mp3"
NORAVEL_AUDIO_SINK="fakesink sync=false" "$out/audio_player" "$out/tiny.mp3" heap 500 | sed 's/^/  /'

for decoder in mpg123audiodec avdec_mp3; do
  echo "== gst-launch playbin with $decoder preferred"
  GST_PLUGIN_FEATURE_RANK="$decoder:MAX" /usr/bin/time -v gst-launch-1.0 -q \
    playbin uri="file://$PWD/$file" audio-sink="fakesink sync=true" video-sink=fakesink \
    2>"$out/time.txt" >/dev/null
  grep -E 'User time|System time|Maximum resident' "$out/time.txt" | sed 's/^\s*/  /'
done

if [ -x "$build/bin/noravel" ]; then
  echo "== the app itself (host process), idle and playing the whole bundled adhan"
  dbus-run-session -- /usr/bin/python3 bench/audio_host.py "$build/bin/noravel" 2>/dev/null | grep "^host" | sed "s/^/  /"
fi
