#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

namespace
{
// Building one processor. Argument: 1 while another instance exists, as when
// a host adds an instance to a session, 0 when it is the only one.
void constructProcessor (benchmark::State& state)
{
    std::unique_ptr<GrimvaneProcessor> other;
    if (state.range (0) == 1)
        other = std::make_unique<GrimvaneProcessor>();
    for (auto _ : state)
    {
        GrimvaneProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (constructProcessor)->ArgName ("another")->DenseRange (0, 1)->Unit (benchmark::kMillisecond);

double residentMiB()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Resident memory that each of 16 instances prepared at 48 kHz adds, one
// instance already present (its share of anything per process is not counted).
void residentPerInstance (benchmark::State& state)
{
    constexpr int count = 16;
    for (auto _ : state)
    {
        GrimvaneProcessor first;
        first.prepareToPlay (48000.0, 512);
        const double before = residentMiB();
        std::vector<std::unique_ptr<GrimvaneProcessor>> instances;
        for (int i = 0; i < count; ++i)
        {
            instances.push_back (std::make_unique<GrimvaneProcessor>());
            instances.back()->prepareToPlay (48000.0, 512);
        }
        state.counters["MiB_per_instance"] = (residentMiB() - before) / count;
    }
}
BENCHMARK (residentPerInstance)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
