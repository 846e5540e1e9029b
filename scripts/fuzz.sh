#!/usr/bin/env bash
# Fuzzes the saved-state reader or the sample-file decoder: builds the fuzz
# target with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz, writes a seed corpus and runs for a bounded time, or for a
# count of inputs in the long mode. Exits non-zero on a crash, a hang, a
# sanitizer report or a broken invariant (for the state: a refused block that
# changed something, an accepted one that does not survive save and reload).
#   scripts/fuzz.sh [seconds, default 60] [state (default) | samples]
#   scripts/fuzz.sh --long [inputs, default 1000000] [state | samples]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--long" ]; then
  limit=(-runs="${2:-1000000}"); target=${3:-state}
else
  limit=(-max_total_time="${1:-60}"); target=${2:-state}
fi
case "$target" in
  state) fuzzer=KorvathStateFuzzer; seeds=KorvathStateSeeds ;;
  samples) fuzzer=KorvathSampleFuzzer; seeds=KorvathSampleSeeds ;;
  *) echo "usage: scripts/fuzz.sh [seconds | --long [inputs]] [state|samples]" >&2; exit 2 ;;
esac

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATH_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "$fuzzer" "$seeds" --parallel "$(nproc)"

corpus=build-fuzz/$target-corpus
rm -rf "$corpus" build-fuzz/crash-* build-fuzz/leak-* build-fuzz/timeout-*
mkdir -p "$corpus"
"build-fuzz/tests/fuzz/$seeds" "$corpus"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"build-fuzz/tests/fuzz/$fuzzer" "${limit[@]}" -max_len=65536 -timeout=20 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 "$corpus"
