#!/usr/bin/env bash
# The host unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/,
# or, with --thread (`make test-tsan`), with ThreadSanitizer in build-tsan/.
# Embeds the page already built into ui/dist by scripts/build.sh; never rebuilds it.
# --build-only builds without running, --run-only runs what is built.
set -euo pipefail
sanitize=address,undefined dir=build-asan targets="core_tests audio_tests platform_tests net_tests sim_tests desktop_entry_tests supervisor_tests"
if [ "${1:-}" = --thread ]; then
  # GStreamer is not built with the sanitizer, so the audio tests stay out; the simulated
  # year runs on one thread.
  sanitize=thread dir=build-tsan targets="core_tests platform_tests net_tests"
  shift
fi
mode=${1:-all}
cd "$(dirname "$0")/.."
source scripts/build-dir.sh
if [ ! -f ui/dist/index.html ]; then
  echo "test-sanitized: ui/dist is missing; run scripts/build.sh first" >&2
  exit 1
fi
if [ "$mode" != --run-only ]; then
  reset_stale_build_dir "$dir"
  # -O1 with line tables only: what the sanitizers need for readable reports, at a fraction of
  # the compile time of a full optimised build with debug info. A unity build parses the
  # toolkit and test framework headers once per batch of sources instead of once per source:
  # about half the compile time.
  cmake -S . -B "$dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_UNITY_BUILD=ON -DNORAVEL_SANITIZE="$sanitize" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$(nproc)" --target $targets
fi
[ "$mode" = --build-only ] && exit 0
if [ "$sanitize" = thread ]; then
  # halt_on_error: a race fails its test instead of scrolling past.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  cd "$dir"
  # Left out: the test programs not built here (their _NOT_BUILT placeholders), and the shown file
  # dialogs, whose threads are GTK's, GLib's and fontconfig's own: those libraries are not built
  # with ThreadSanitizer, so it cannot see their locks and reports races inside them. The dialogs
  # still run under AddressSanitizer.
  ctest --output-on-failure -j2 -E 'SimulatedYear|_NOT_BUILT|ShownDialogs\.'
  exit
fi
# Full stacks for leak reports, so that the suppressions in tests/sanitizers/ can name the
# library code that keeps memory for the process's life.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
cd build-asan
ctest --output-on-failure -j2 -E SimulatedYear
# A simulated year makes millions of allocations: with a full stack unwound for each one it
# would take many minutes. Leaks are still found; their reports just have shorter stacks.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 ctest --output-on-failure -R SimulatedYear
