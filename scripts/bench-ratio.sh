#!/usr/bin/env bash
# Runs the all-modules program benchmarks and the stock JUCE blocks in one
# process pinned to one core, and prints each program's cost as a ratio of the
# stock blocks such a chain would use (state-variable filter, reverb, limiter,
# delay-line pitch shifter, chorus as flanger) at the same block size and rate,
# the fill engine playing one voice and 64 voices as a ratio of the same fill
# built from stock blocks (juce::SamplerVoice, two state-variable filters,
# std::tanh and the mix), worst of REPLACE and DUCK at 512 and 64 samples, and
# the performing cut engine's cost as a ratio of a stock delay-line slice
# replay at 48 kHz.
# Builds nothing: the build folder is $KORVATH_BUILD (default build/).
#   KORVATH_BENCH_CORE     core to pin to (default: the last one)
#   KORVATH_BENCH_REPEATS  repetitions per benchmark, interleaved at random (default 15)
#   KORVATH_BENCH_MIN_TIME seconds per repetition (default 0.02)
# Each benchmark counts with its least CPU time over the repetitions: on a
# shared machine other work only ever adds time, so the least is the figure
# that moves least between runs, for the stock blocks and the programs alike.
# Many short repetitions give each benchmark more chances to land in a quiet
# stretch than a few long ones in the same time.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${KORVATH_BUILD:-build}/benchmarks/KorvathBenchmarks
[ -x "$binary" ] || { echo "bench-ratio: $binary not built" >&2; exit 1; }
core=${KORVATH_BENCH_CORE:-$(($(nproc) - 1))}
filter='processBlockWithAllModules|processBlockOfProgram/program:[0-9]+/block:[0-9]+/intensity:0/allModules:0|stateVariableFilterWithCutoffPerSample|reverb|limiter|pitchShifterFromDelayLine|chorusAsFlanger|copyBlock|idleFloor|fillBlock/stage:[23]/|fillFromStockBlocks|sliceReplayFromDelayLine|processPerformanceOfPattern/pattern:[0-9]+/block:(64|512)/intensity:1'

taskset -c "$core" "$binary" --benchmark_filter="$filter" --benchmark_format=csv \
  --benchmark_repetitions="${KORVATH_BENCH_REPEATS:-15}" \
  --benchmark_enable_random_interleaving=true --benchmark_min_time="${KORVATH_BENCH_MIN_TIME:-0.02}" 2>/dev/null |
awk -F, '
  # Least CPU time per benchmark over its repetitions, keyed by its name;
  # the aggregate rows are skipped.
  $1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ { name = $1; gsub (/"/, "", name); if (! (name in cpu) || $4 < cpu[name]) cpu[name] = $4 }
  function arg (name, key,    parts) { return match (name, key ":[0-9]+") ? substr (name, RSTART + length (key) + 1, RLENGTH - length (key) - 1) : "" }
  END {
    split ("44100 48000 96000", rates, " ")
    split ("512 64", blocks, " ")
    split ("stateVariableFilterWithCutoffPerSample reverb limiter pitchShifterFromDelayLine chorusAsFlanger", stock, " ")
    for (r = 1; r <= 3; ++r)
      for (b = 1; b <= 2; ++b)
      {
        sum = 0
        for (s = 1; s <= 5; ++s)
          sum += cpu[stock[s] "/block:" blocks[b] "/rate:" rates[r]]
        stockSum[rates[r], blocks[b]] = sum
      }

    printf "stock sum (us per block):"
    for (r = 1; r <= 3; ++r)
      printf "  %.1f kHz: %.1f (512) %.1f (64)", rates[r] / 1000, stockSum[rates[r], 512] / 1000, stockSum[rates[r], 64] / 1000
    printf "\n\nprogram × stock sum   "
    for (r = 1; r <= 3; ++r)
      printf "| %-19s", sprintf ("%.1f kHz 512/64/mov", rates[r] / 1000)
    printf "\n"

    worst = 0; worstTail = 0
    for (p = 0; p < 12; ++p)
    {
      printf "program %2d            ", p
      for (r = 1; r <= 3; ++r)
      {
        cell = ""
        for (c = 1; c <= 3; ++c)
        {
          ratio = 0
          for (b = 1; b <= 2; ++b)
          {
            if ((c == 1 && b == 2) || (c == 2 && b == 1))
              continue
            kind = c == 3 ? 1 : 0
            base = "processBlockWithAllModules/program:" p "/block:" blocks[b] "/rate:" rates[r]
            x = cpu[base "/case:" kind] / stockSum[rates[r], blocks[b]]
            if (x > ratio) ratio = x
            tail = cpu[base "/case:2"] / cpu[base "/case:0"]
            if (tail > worstTail) { worstTail = tail; worstTailAt = p " at " blocks[b] " samples, " rates[r] " Hz" }
          }
          if (ratio > worst) { worst = ratio; worstAt = p }
          cell = cell (c > 1 ? " " : "") sprintf ("%.2f", ratio)
        }
        printf "| %-19s", cell
      }
      printf "\n"
    }

    for (b = 1; b <= 2; ++b)
    {
      idle = 0
      for (p = 0; p < 12; ++p)
      {
        x = cpu["processBlockOfProgram/program:" p "/block:" blocks[b] "/intensity:0/allModules:0"] / cpu["copyBlock/block:" blocks[b] "/rate:48000"]
        if (x > idle) idle = x
      }
      memcpy = cpu["copyBlock/block:" blocks[b] "/rate:48000"]
      floor = cpu["idleFloor/block:" blocks[b]] / memcpy
      printf "%sidle, worst program, %d samples at 48 kHz: %.1f × memcpy (%.2f us); its floor %.1f × (idleFloor: the benchmark loop, the denormal guard, the play head read and the history write)\n", b == 1 ? "\n" : "", blocks[b], idle, idle * memcpy / 1000, floor
    }
    printf "silent tail, worst: %.2f × the same program on signal (program %s)\n", worstTail, worstTailAt
    cut = 0
    for (p = 0; p < 12; ++p)
      for (b = 1; b <= 2; ++b)
      {
        x = cpu["processPerformanceOfPattern/pattern:" p "/block:" blocks[b] "/intensity:1"] / cpu["sliceReplayFromDelayLine/block:" blocks[b] "/rate:48000"]
        if (x > cut) { cut = x; cutAt = "pattern " p " at " blocks[b] " samples" }
      }
    printf "cut engine performing, worst cell: %s, against the stock delay-line slice replay\n", cutAt
    printf "worst program: %d\n", worstAt
    split ("1 64", fillVoices, " ")
    for (v = 1; v <= 2; ++v)
    {
      fill = 0
      for (b = 1; b <= 2; ++b)
        for (duck = 0; duck <= 1; ++duck)
        {
          x = cpu["fillBlock/stage:" (v + 1) "/block:" blocks[b] "/duck:" duck] / cpu["fillFromStockBlocks/block:" blocks[b] "/voices:" fillVoices[v]]
          if (x > fill) fill = x
        }
      printf "fill %s ratio: %.2f\n", v == 1 ? "1 voice" : "64 voices", fill
    }
    printf "cut ratio: %.2f\n", cut
    printf "worst ratio: %.2f\n", worst
  }'
