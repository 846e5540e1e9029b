#!/usr/bin/env bash
# The whole test suite: a Release build with every test (unit, integration
# through the headless host), the two standard plug-in validators on the
# bundle, then the unit tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# The validators live beside the repository, in shared/tools; fixed seeds keep
# every run the same (run the tool with no seeds for random ones).
validate="$(cd .. && pwd)/shared/tools/validate"
if [ ! -x "$validate" ]; then
  echo "test.sh: the plug-in validators are missing: expected $validate" >&2
  exit 1
fi
bundle="build/source/KorvathFilter_artefacts/Release/VST3/Korvath Filter.vst3"
VALIDATE_LOGS=build/validate-logs "$validate" "$bundle" 0x13369ef0 0x2d583e6b 0xecc91468
# Once more on one seed with pluginval's "Allocations during process" and
# "Editor stress" sections, which its usual build leaves out: nothing on the
# audio thread allocates, JUCE's VST3 wrapper included (about 30 s).
VALIDATE_ALLTESTS=1 VALIDATE_LOGS=build/validate-logs/alltests "$validate" "$bundle" 0x2d583e6b

# The fill engine benchmarks, briefly: each fails when its engine is not in the stage it names.
fillBenchmarks=$(build/benchmarks/KorvathBenchmarks --benchmark_filter='fillBlock' --benchmark_min_time=0.01)
echo "$fillBenchmarks"
if grep -q "ERROR OCCURRED" <<<"$fillBenchmarks"; then
  echo "test.sh: a fill benchmark did not reach the stage it measures" >&2
  exit 1
fi

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATH_SANITIZE=ON -DKORVATH_BENCHMARKS=OFF \
  -- KorvathUnitTests KorvathAudioThreadTests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" -L unit

# The saved-state reader under libFuzzer with both sanitizers, for a bounded time.
scripts/fuzz.sh 60

# The sample-file decoder under libFuzzer on WAV, AIFF and FLAC seeds, for a bounded time.
scripts/fuzz.sh 45 samples

# The audio thread against the message thread under ThreadSanitizer, for a bounded time.
scripts/stress.sh 60
