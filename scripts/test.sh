#!/usr/bin/env bash
# The whole test suite: a Release build with every test (unit, integration
# through the headless host), then the unit tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# The fill engine benchmarks, briefly: each fails when its engine is not in the stage it names.
fillBenchmarks=$(build/benchmarks/KorvathBenchmarks --benchmark_filter='fillBlock' --benchmark_min_time=0.01)
echo "$fillBenchmarks"
! grep -q "ERROR OCCURRED" <<<"$fillBenchmarks"

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATH_SANITIZE=ON -DKORVATH_BENCHMARKS=OFF \
  -- KorvathUnitTests KorvathAudioThreadTests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" -L unit

# The saved-state reader under libFuzzer with both sanitizers, for a bounded time.
scripts/fuzz.sh 60
