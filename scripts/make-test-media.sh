#!/usr/bin/env bash
# Short audio fixtures for the player tests, one per container/codec we promise to play,
# plus files that must be refused. Usage: make-test-media.sh <output dir>
set -euo pipefail
out=${1:?usage: make-test-media.sh <output dir>}
mkdir -p "$out"

# Exactly one second of a 440 Hz tone (100 buffers of 441 stereo frames at 44.1 kHz).
tone="audiotestsrc wave=sine freq=440 volume=0.5 num-buffers=100 samplesperbuffer=441
      ! audio/x-raw,rate=44100,channels=2 ! audioconvert"

encode() {  # <file> <encoder chain>
  local file=$1; shift
  # shellcheck disable=SC2086
  gst-launch-1.0 -q $tone ! "$@" ! filesink location="$out/$file.tmp"
  mv "$out/$file.tmp" "$out/$file"
}

encode tone.mp3  lamemp3enc
encode tone.m4a  avenc_aac ! mp4mux
encode tone.flac flacenc
encode tone.wav  wavenc
encode tone.ogg  vorbisenc ! oggmux

# An image: decodes fine, but has no audio stream.
gst-launch-1.0 -q videotestsrc num-buffers=1 ! video/x-raw,width=64,height=48 ! pngenc \
  ! filesink location="$out/picture.png"
# Text wearing an audio file's name.
printf 'this is not audio\n' > "$out/text.mp3"
mkdir -p "$out/folder.mp3"
# Marks a complete set for the build system.
touch "$out/.complete"
