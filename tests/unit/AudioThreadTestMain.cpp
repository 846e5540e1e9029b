// The audio-thread tests take gtest's own flags and one of their own:
//   --blocks=N   blocks per case of the hostile host (default 2000)

#include "support/HostileBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>

int hostileBlocksPerCase = 2000;

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--blocks=", 9) == 0 && std::atoi (argv[i] + 9) > 0)
            hostileBlocksPerCase = std::atoi (argv[i] + 9);
        else
        {
            std::fprintf (stderr, "unknown argument %s (known: --blocks=N and gtest's flags)\n", argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
