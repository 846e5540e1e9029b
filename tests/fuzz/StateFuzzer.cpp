// libFuzzer target: loads arbitrary bytes as a saved state and traps when the
// reader breaks one of its promises (see StateOracle.h).

#include "support/StateOracle.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* loaded = new GrimvaneProcessor();
    static auto* reloaded = new GrimvaneProcessor();

    const auto broken = brokenStatePromise (*loaded, *reloaded, data,
                                            (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    if (! broken.empty())
    {
        std::fprintf (stderr, "state promise broken: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}
