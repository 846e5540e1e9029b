#!/usr/bin/env bash
# Fuzzes the saved-state reader: builds the fuzz target with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz, writes a seed
# corpus of valid blocks and runs for a bounded time. Exits non-zero on a
# crash, a sanitizer report or a broken invariant.
#   scripts/fuzz.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATH_FUZZ=ON >/dev/null
cmake --build build-fuzz --target KorvathStateFuzzer KorvathStateSeeds --parallel "$(nproc)"

corpus=build-fuzz/state-corpus
rm -rf "$corpus" build-fuzz/crash-* build-fuzz/leak-* build-fuzz/timeout-*
mkdir -p "$corpus"
build-fuzz/tests/fuzz/KorvathStateSeeds "$corpus"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build-fuzz/tests/fuzz/KorvathStateFuzzer -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 "$corpus"
