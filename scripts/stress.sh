#!/usr/bin/env bash
# Races the audio thread against the message thread under ThreadSanitizer:
# builds only the plug-in library and the stress test with clang in
# build-tsan and runs it for a bounded time. Exits non-zero on any report.
#   scripts/stress.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang-14 CXX=clang++-14 cmake -S . -B build-tsan -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATH_TSAN=ON >/dev/null
cmake --build build-tsan --target KorvathThreadStress --parallel "$(nproc)"

export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1
build-tsan/tests/stress/KorvathThreadStress "$seconds"
